// Barcodes and QR codes found on an image, with their boxes in recognition space.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace pardella {

struct DetectedBarcode {
    QRectF box;                     // recognition space: origin bottom left, fractions of the image
    std::optional<QString> payload; // none when the symbol carries no readable text
};

// Finds every barcode and QR code on an 8-bit grey image, in the reader's result order.
// Boxes of linear codes are grown over the full height of their bars (the reader only
// reports the rows it scanned).
std::vector<DetectedBarcode> detectBarcodes(const QImage& grey);

} // namespace pardella
