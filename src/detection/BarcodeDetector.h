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

// Finds every barcode and QR code on an 8-bit grey image, dark on light and light on dark,
// each symbol once: matrix codes first, then linear codes, in the reader's order. Boxes of
// linear codes are grown over the full height of their bars (the reader only reports the
// rows it scanned). Hand the image over (std::move) to spare a copy: it is inverted in
// place for the second reading. Never aborts the process; throws std::bad_alloc when no
// working copy can be made.
std::vector<DetectedBarcode> detectBarcodes(QImage grey);

} // namespace pardella
