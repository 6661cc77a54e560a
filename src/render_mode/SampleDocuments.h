// The sample documents of the render mode: drawn here with fixed fictional texts so that
// the demo and promotional outputs show the real detector and renderer on known content.
// All drawings use pixel coordinates with the origin at the bottom left (y up), as the
// layouts below are written; they are converted to QPainter's top-left space on drawing.
#pragma once

#include "detection/DetectionTypes.h"
#include "imaging/ValueTypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pardella::render {

// Camera metadata written into a sample JPEG; nothing else is written.
struct SampleMetadata {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees; EXIF rationals have no sign, the magnitude is stored
    QString dateTimeOriginal;
    std::optional<QString> lensModel;
    std::optional<QString> make;
};

SampleMetadata demoReceiptMetadata();
SampleMetadata transferReceiptMetadata();

// The e-mail addresses printed on the receipts (reserved example domains).
inline const QString demoReceiptEmail = QStringLiteral("sample.user@example.com");
inline const QString transferReceiptEmail = QStringLiteral("lioran.vestran@example.org");
// Payload of the transfer receipt's QR code.
inline const QString demoReceiptPageURL = QStringLiteral("https://pardella.example.com/pardella/demo-receipt");
inline const QString demoReceiptQRText = QStringLiteral("Pardella demo");

// The demo receipt (1440 × 1200). Throws ImageFailure.
QImage drawDemoReceiptImage(bool english);
// The receipt's text lines, top to bottom (8 in English, 10 in Chinese).
std::vector<QString> demoReceiptLines(bool english);

// JPEG of the image (the encoder's default quality) carrying exactly the given metadata.
// Throws ImageFailure.
QByteArray encodeSampleJPEG(const QImage& image, const SampleMetadata& metadata);

// A specimen card of the demo's A4 page (1000 × 630). Throws ImageFailure.
QImage drawSpecimenCardImage(const QString& title, const QString& subtitle, bool english);

// The Chinese resident-ID specimen (1280 × 800), unredacted.
QImage drawResidentIDCardImage();

// Finds regions on an image; the default runs the real detector.
using RegionDetector = std::function<std::vector<RedactionRegion>(const QImage&, const DetectionOptions&)>;
RegionDetector realRegionDetector();

// Draws the resident-ID specimen, detects and masks it, and writes the two side by side
// as "id_real_card_demo.png" (2620 × 880) into the folder.
inline const QString residentIDDemoFileName = QStringLiteral("id_real_card_demo.png");
void renderResidentIDCardDemo(const QString& folder, const RegionDetector& detect = realRegionDetector());

// The promotional transfer receipt (1440 × 1120). Throws ImageFailure.
QImage drawTransferReceiptImage();
// The promotional national-ID specimen, front or back (1040 × 656). Throws ImageFailure.
QImage drawNationalIDCardImage(bool front);
inline const QString machineZoneLine1 = QStringLiteral("IDSPECIMEN<<VESTRAN<<LIORAN<<<<<<<<<<<<<");
inline const QString machineZoneLine2 = QStringLiteral("4892007710USA9408194F3401018<<<<<<<<<<04");

// A QR code (error correction M, one module of quiet zone) with every module `scale`
// pixels square, black on white; nothing when the code cannot be made.
std::optional<QImage> qrCodeImage(const std::string& utf8, int scale);

// Writes the bytes to `path` in one replacing write (a half-written file never appears).
// Throws std::runtime_error naming the file.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

// Metadata-free PNG at scale 1 of the image, written into folder/name.
void writePNG(const QImage& image, const QString& folder, const QString& name);

} // namespace pardella::render
