// Test-time fixtures for the imaging core: small images encoded by Qt or libheif, with
// private metadata written into them by Exiv2, and walkers over PNG chunks / JPEG markers.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace pardella::testing {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

struct MetadataSpec {
    KeyValues exif; // "Exif.Image.Model" = "X100"
    KeyValues iptc; // "Iptc.Application2.Keywords" = "home" (repeat a key to repeat the dataset)
    KeyValues xmp;  // "Xmp.dc.creator" = "..."
    std::string comment;
    bool iccProfile = false;
};

// Camera-style EXIF with GPS, IPTC, XMP, a comment and an ICC profile; everything a
// photo out of a phone or an editor can carry.
MetadataSpec richMetadata(int orientation = 1);

// A small image whose every pixel differs from its neighbours.
QImage distinctPixels(int width, int height);

// Encodes with Qt's writer (format "png", "jpeg", "webp", "tiff").
QByteArray encodeWithQt(const QImage& image, const char* format, int quality = 95);

// Writes the metadata into an encoded file (in memory) with Exiv2; the kinds a container
// cannot hold (a comment in a TIFF, IPTC in a WebP) are left out.
QByteArray withMetadata(const QByteArray& file, const MetadataSpec& planted);

// PNG only: inserts tEXt, zTXt-free iTXt XMP and an eXIf chunk carrying the planted EXIF
// right after IHDR, as other tools write them.
QByteArray withPngTextChunks(const QByteArray& png, const MetadataSpec& planted);

// A HEIC of the image (HEVC), the container rotation given as an EXIF code, and the EXIF
// block of the planted metadata attached.
QByteArray encodeHeic(const QImage& image, int containerOrientation, const MetadataSpec& planted);
// A HEIC whose pixels are stated in another colour space: by an ICC profile, or by the
// container's colour description (nclx) with these colour primaries (12: Display P3).
QByteArray encodeHeicInColourSpace(const QImage& image, const QByteArray& iccProfile, int nclxPrimaries);

// Chunk types of a PNG in file order; empty if the signature or a CRC is wrong.
std::vector<std::string> pngChunkTypes(const QByteArray& png);

// Marker codes of a JPEG up to and including SOS, then EOI if the file ends with it.
std::vector<int> jpegMarkers(const QByteArray& jpeg);

// A PNG header stating a size, with one tiny IDAT: what a decompression bomb looks like
// before anything is decoded.
QByteArray pngHeaderOnly(quint32 width, quint32 height);

} // namespace pardella::testing
