// Decoding of HEIF/HEIC/AVIF containers through libheif (Qt has no reader for them).
#pragma once

#include <QByteArray>
#include <QImage>

namespace pardella::heif {

enum class Probe { notHeif, decodable, undecodable };

// Looks at the container signature only.
Probe probe(const QByteArray& bytes);

struct Picture {
    QImage image;    // RGBA8888 or RGBA8888_Premultiplied
    QByteArray exif; // the primary image's EXIF block as a bare TIFF structure; may be empty
};

// The primary image with the container's own rotation and mirroring applied (libheif does
// this). Throws ImageFailure(decodingFailed) when it cannot be decoded or its pixels
// exceed `maxPixels`.
Picture decodePrimary(const QByteArray& bytes, qint64 maxPixels);

} // namespace pardella::heif
