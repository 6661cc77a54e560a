// Private-metadata counting and orientation reading over Exiv2, shared by the loader.
#pragma once

#include "ImageLoader.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace pardella::metadata {

// One-time set-up of Exiv2 (XMP parser, silent log). Safe to
// call from any thread; only the first call does the work.
void initializeOnce();

struct FileMetadata {
    std::optional<std::uint32_t> orientation; // Exif.Image.Orientation of the primary image
    ImageMetadataReport report;
    bool readable = false; // Exiv2 recognised and parsed the container
};

// Never throws: unreadable metadata gives no orientation and the empty report.
FileMetadata readFileMetadata(const QByteArray& bytes);

// The same from a bare EXIF block (a TIFF structure, as containers like HEIF store it).
FileMetadata readExifBlock(const QByteArray& tiff);

} // namespace pardella::metadata
