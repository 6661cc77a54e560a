// Decoding of every image that enters the system: first image of the data, full size,
// the stored orientation baked into the pixels, converted once to the canonical format
// (RGBA premultiplied, sRGB), plus a count of the private metadata the file carried.
#pragma once

#include "ValueTypes.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pardella {

inline constexpr QImage::Format canonicalFormat = QImage::Format_RGBA8888_Premultiplied;

struct ImageMetadataReport {
    int gpsTagCount = 0;
    int exifTagCount = 0;
    int tiffTagCount = 0;
    int iptcTagCount = 0;
    QStringList detectedLabels;

    static const ImageMetadataReport& empty();
    int totalCount() const { return gpsTagCount + exifTagCount + tiffTagCount + iptcTagCount; }
    friend bool operator==(const ImageMetadataReport&, const ImageMetadataReport&) = default;
};

struct LoadedImage {
    QImage image;                          // upright, canonical format
    std::uint32_t originalOrientation = 1; // EXIF/TIFF code the file stated; 1 when none
    ImageMetadataReport metadataReport;
    std::optional<qint64> originalByteCount; // absent for images that had no file bytes
};

// Throws ImageFailure (invalidImage, decodingFailed, normalizationFailed).
LoadedImage decodeLoadedImage(const QByteArray& bytes);

// An in-memory image with no file behind it (pasted bitmaps, composed pages): orientation 1,
// empty report, no byte count. Throws ImageFailure(decodingFailed) for a null image.
LoadedImage loadedImageFromQImage(const QImage& image);

// Applies an EXIF/TIFF orientation code (1 returns the image unchanged).
// Throws ImageFailure(normalizationFailed).
QImage normalizeOrientation(const QImage& image, std::uint32_t orientation);

// The canonical pixel format (RGBA premultiplied, sRGB) without any text, colour space
// or resolution carried over from a source. Null stays null. Hand the image over
// (std::move) to have it converted in place where the formats allow.
QImage toCanonical(QImage image);

} // namespace pardella
