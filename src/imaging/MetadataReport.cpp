#include "MetadataReport.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <string>

namespace pardella::metadata {
namespace {

// Keys of the EXIF sub-IFD that carry no private information.
constexpr std::array<std::uint16_t, 3> excludedExifTags = {
    0xa001, // ColorSpace
    0xa002, // PixelXDimension
    0xa003, // PixelYDimension
};
// Pointer tags inside the EXIF sub-IFD: structure, not entries.
constexpr std::array<std::uint16_t, 1> exifPointerTags = {
    0xa005, // InteroperabilityTag
};

// The descriptive IFD0 tags that make up the TIFF group. Layout tags (size, strips,
// tiles, sample format), IFD pointers and embedded blocks (XMP, IPTC, ICC) are not part
// of it, nor are Orientation and the three resolution tags.
constexpr std::array<std::uint16_t, 14> tiffGroupTags = {
    0x0103, // Compression
    0x0106, // PhotometricInterpretation
    0x010d, // DocumentName
    0x010e, // ImageDescription
    0x010f, // Make
    0x0110, // Model
    0x012d, // TransferFunction
    0x0131, // Software
    0x0132, // DateTime
    0x013b, // Artist
    0x013c, // HostComputer
    0x013e, // WhitePoint
    0x013f, // PrimaryChromaticities
    0x8298, // Copyright
};

template <std::size_t N>
bool contains(const std::array<std::uint16_t, N>& tags, std::uint16_t tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

ImageMetadataReport countGroups(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc)
{
    // Distinct tags per group: a tag stored twice (for example once in a PNG eXIf chunk and
    // once in a raw-profile text chunk) is one entry.
    std::set<std::uint16_t> gps, photo, tiff;
    for (const auto& datum : exif) {
        const std::string group = datum.groupName();
        const std::uint16_t tag = datum.tag();
        if (group == "GPSInfo") {
            gps.insert(tag);
        } else if (group == "Photo") {
            if (!contains(excludedExifTags, tag) && !contains(exifPointerTags, tag))
                photo.insert(tag);
        } else if (group == "Image") {
            if (contains(tiffGroupTags, tag))
                tiff.insert(tag);
        }
    }
    // IPTC: the application record; a repeated dataset (keywords) is one entry, and the
    // record version is bookkeeping of the record itself.
    std::set<std::uint16_t> application;
    for (const auto& datum : iptc) {
        if (datum.record() == Exiv2::IptcDataSets::application2 && datum.tag() != Exiv2::IptcDataSets::RecordVersion)
            application.insert(datum.tag());
    }

    ImageMetadataReport report;
    report.gpsTagCount = int(gps.size());
    report.exifTagCount = int(photo.size());
    report.tiffTagCount = int(tiff.size());
    report.iptcTagCount = int(application.size());
    if (report.gpsTagCount > 0)
        report.detectedLabels << QStringLiteral("GPS 定位");
    if (report.exifTagCount > 0)
        report.detectedLabels << QStringLiteral("相机/拍摄参数 (EXIF)");
    if (report.tiffTagCount > 0)
        report.detectedLabels << QStringLiteral("设备型号 (TIFF)");
    if (report.iptcTagCount > 0)
        report.detectedLabels << QStringLiteral("IPTC 信息");
    return report;
}

std::optional<std::uint32_t> readOrientation(const Exiv2::ExifData& exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->count() < 1)
        return std::nullopt;
    switch (it->typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
        break;
    default:
        return std::nullopt; // not an integer value
    }
    const long value = it->toLong(0);
    if (value < 0 || value > long(UINT32_MAX))
        return std::nullopt;
    return std::uint32_t(value);
}

} // namespace

void initializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

FileMetadata readFileMetadata(const QByteArray& bytes)
{
    initializeOnce();
    FileMetadata result;
    result.report = ImageMetadataReport::empty();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                               long(bytes.size()));
        if (!image.get())
            return result;
        image->readMetadata();
        const auto& exif = image->exifData();
        result.orientation = readOrientation(exif);
        result.report = countGroups(exif, image->iptcData());
        result.readable = true;
    } catch (...) {
        // Unreadable metadata is no failure of the load: orientation 1, nothing counted.
        result = FileMetadata{};
        result.report = ImageMetadataReport::empty();
    }
    return result;
}

FileMetadata readExifBlock(const QByteArray& tiff)
{
    initializeOnce();
    FileMetadata result;
    result.report = ImageMetadataReport::empty();
    if (tiff.isEmpty())
        return result;
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.constData()), uint32_t(tiff.size()));
        result.orientation = readOrientation(exif);
        result.report = countGroups(exif, Exiv2::IptcData());
        result.readable = true;
    } catch (...) {
        result = FileMetadata{};
        result.report = ImageMetadataReport::empty();
    }
    return result;
}

} // namespace pardella::metadata
