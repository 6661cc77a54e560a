/*
 * Builds image files in memory with known metadata planted in them, and lists the chunks or
 * markers of finished PNG and JPEG files. A typical file starts in encodeWithQt, passes through
 * withMetadata, where Exiv2 rewrites it, and for PNG may get further raw chunks from
 * withPngTextChunks. HEIC files are built in one go by encodeHeicWith, which both public HEIC
 * functions call. exifBlock and pngChunk supply the byte layouts that several builders share. The
 * functions keep no state between calls; a failed encode throws std::runtime_error, while the two
 * listing functions answer malformed input with an empty list.
 */
#include "MetadataFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace pardella::testing {
namespace {

// Appends the highest byte first, the order PNG uses: 30000 is 0x7530 and becomes 00 00 75 30.
void putBigEndian(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// Does no range check, so the caller must make sure that four bytes exist from at onwards. The
// uchar casts matter where char is signed: a byte of 0xFF would otherwise widen to a negative
// number and set all the higher bits.
quint32 bigEndianAt(const QByteArray& b, qsizetype at)
{
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) |
           quint32(uchar(b[at + 3]));
}

// The type must have four characters. An empty payload is valid and gives the smallest chunk, 12
// bytes: length, type and checksum.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray body(type, 4);
    body += data;
    QByteArray out;
    // The length counts the payload alone, whereas the checksum below covers type and payload
    // together.
    putBigEndian(out, quint32(data.size()));
    out += body;
    putBigEndian(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return out;
}

// Gives the bare TIFF structure without the "Exif" identifier. A PNG eXIf chunk takes it as it is,
// and the HEIC builder puts the identifier in front.
QByteArray exifBlock(const KeyValues& exif)
{
    Exiv2::ExifData data;
    // Assigning by key keeps one entry per key, so a repeated key would replace the earlier value.
    for (const auto& [k, v] : exif)
        data[k] = v;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, data);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

} // namespace

// Only the orientation varies. The pixel dimensions always say 640×480, whatever the size of the
// image they are planted in.
MetadataSpec richMetadata(int orientation)
{
    MetadataSpec planted;
    planted.exif = {
        {"Exif.Image.Make", "Canon"},
        {"Exif.Image.Model", "Canon EOS Secret"},
        {"Exif.Image.Orientation", std::to_string(orientation)},
        {"Exif.Image.XResolution", "72/1"},
        {"Exif.Image.YResolution", "72/1"},
        {"Exif.Image.ResolutionUnit", "2"},
        {"Exif.Photo.ExposureTime", "1/125"},
        {"Exif.Photo.ColorSpace", "1"},
        {"Exif.Photo.PixelXDimension", "640"},
        {"Exif.Photo.PixelYDimension", "480"},
        {"Exif.GPSInfo.GPSLatitudeRef", "N"},
        {"Exif.GPSInfo.GPSLatitude", "31/1 12/1 0/1"},
    };
    // The repeated key relies on withMetadata adding IPTC entries one by one instead of assigning
    // by key.
    planted.iptc = {
        {"Iptc.Application2.Byline", "Secret Person"},
        {"Iptc.Application2.Keywords", "home"},
        {"Iptc.Application2.Keywords", "family"},
    };
    planted.xmp = {{"Xmp.dc.creator", "Secret Person"}};
    planted.comment = "GPS: 31.2,121.5 Secret Person";
    planted.iccProfile = true;
    return planted;
}

// Red depends only on the column and green only on the row. Both steps are odd, so the values
// repeat only after 256 columns or rows, and up to 256×256 no two pixels are alike. In a 3×2 image
// pixel (2, 1) has i = 5 and the colour (94, 83, 55).
QImage distinctPixels(int width, int height)
{
    QImage img(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            // RGBA8888 fixes the byte order in memory, so these offsets hold on any platform. The
            // casts wrap values above 255 on purpose of staying within a byte.
            line[4 * x + 0] = uchar(20 + 37 * x);
            line[4 * x + 1] = uchar(30 + 53 * y);
            line[4 * x + 2] = uchar(11 * i);
            line[4 * x + 3] = 255;
        }
    }
    return img;
}

QByteArray encodeWithQt(const QImage& image, const char* format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // Fails, for example, when no Qt plugin can write the format; throwing stops the test from
    // going on with an empty file.
    if (!writer.write(image))
        throw std::runtime_error("Qt could not write the fixture");
    return out;
}

QByteArray withMetadata(const QByteArray& file, const MetadataSpec& planted)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    // Reading comes first, so that entries already in the file are kept and the planted ones are
    // added on top before everything is written back.
    image->readMetadata();
    for (const auto& [k, v] : planted.exif)
        image->exifData()[k] = v;
    for (const auto& [k, v] : planted.iptc) {
        // Support depends on the container and not on the entry, so the loop can end at the first
        // one.
        if (!image->supportsMetadata(Exiv2::mdIptc))
            break;
        Exiv2::Iptcdatum datum{Exiv2::IptcKey(k)};
        datum.setValue(v);
        image->iptcData().add(datum);
    }
    for (const auto& [k, v] : planted.xmp)
        image->xmpData()[k] = v;
    if (!planted.comment.empty() && image->supportsMetadata(Exiv2::mdComment))
        image->setComment(planted.comment);
    if (planted.iccProfile) {
        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        Exiv2::DataBuf buf(reinterpret_cast<const Exiv2::byte*>(icc.constData()), long(icc.size()));
        // The false argument turns off Exiv2's own check of the profile.
        image->setIccProfile(buf, false);
    }
    image->writeMetadata();
    // The image was opened from memory, so writeMetadata changes Exiv2's buffer and not the
    // caller's bytes. The new file has to be read back from that buffer, starting at position 0.
    Exiv2::BasicIo& io = image->io();
    io.open();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf out = io.read(long(io.size()));
    io.close();
    // The constructor copies the bytes, so the result stays valid after out is destroyed.
    return QByteArray(reinterpret_cast<const char*>(out.pData_), qsizetype(out.size_));
}

// Expects a PNG that begins with signature and IHDR. Only the comment and the EXIF tags are taken
// from planted; author and XMP are fixed texts.
QByteArray withPngTextChunks(const QByteArray& png, const MetadataSpec& planted)
{
    // Signature 8, chunk length and type 8, IHDR payload 13, checksum 4: byte 33. PNG requires
    // IHDR to come first, so that is the earliest place for another chunk.
    constexpr qsizetype afterIhdr = 8 + 8 + 13 + 4;
    QByteArray extra;
    // A zero byte separates keyword and text, so the length is given explicitly: 6 + 1 + 13 = 20.
    // Without it the array would end after the keyword.
    extra += pngChunk("tEXt", QByteArray("Author\0Secret Person", 20));
    extra += pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray::fromStdString(planted.comment));
    const QByteArray xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/"
                           "22-rdf-syntax-ns#'><rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' "
                           "dc:source='Secret Person'/></rdf:RDF></x:xmpmeta>";
    // The keyword has 17 characters and five zero bytes follow, 22 in all: the end of the keyword,
    // the compression flag and method, and the ends of the empty language tag and translated
    // keyword.
    extra += pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp);
    if (!planted.exif.empty())
        extra += pngChunk("eXIf", exifBlock(planted.exif));
    QByteArray out = png.left(afterIhdr);
    out += extra;
    out += png.mid(afterIhdr);
    return out;
}

namespace {
// Declared ahead so that the two public functions below can call it; the definition follows in the
// same unnamed namespace.
QByteArray encodeHeicWith(const QImage& source, int containerOrientation, const MetadataSpec& planted,
                          const QByteArray& iccProfile, int nclxPrimaries);
}

QByteArray encodeHeic(const QImage& source, int containerOrientation, const MetadataSpec& planted)
{
    // The empty profile and the 0 make encodeHeicWith skip both colour descriptions.
    return encodeHeicWith(source, containerOrientation, planted, {}, 0);
}

QByteArray encodeHeicInColourSpace(const QImage& image, const QByteArray& iccProfile, int nclxPrimaries)
{
    return encodeHeicWith(image, 1, {}, iccProfile, nclxPrimaries);
}

namespace {
// Container orientation and EXIF orientation are independent inputs, so a file can state either
// one or both. The libheif objects are C handles and have to be released by hand.
QByteArray encodeHeicWith(const QImage& source, int containerOrientation, const MetadataSpec& planted,
                          const QByteArray& iccProfile, int nclxPrimaries)
{
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        throw std::runtime_error("no HEVC encoder");
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // libheif may pad its rows, so the target advances by its stride while only width × 4 bytes
    // are copied.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(plane + y * stride, rgba.constScanLine(y), size_t(rgba.width()) * 4);
    if (!iccProfile.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", iccProfile.constData(), size_t(iccProfile.size()));
    heif_color_profile_nclx* nclx = nullptr;
    if (nclxPrimaries) {
        nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(nclxPrimaries));
        // The sRGB transfer curve is used for each choice of primaries; Display P3 shares that
        // curve, so the primaries alone make the difference.
        heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, nclx);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    if (nclx) { // written as the container's colour description
        options->output_nclx_profile = nclx;
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    // Stored as a property of the container while the encoded pixels stay unturned. libheif
    // numbers its orientations like EXIF, which makes the cast valid for 1 to 8.
    options->image_orientation = heif_orientation(containerOrientation);
    heif_image_handle* handle = nullptr;
    // The result is kept and checked only after the cleanup, so these objects are released on
    // failure as well. options points to nclx, which therefore has to live until encoding is done.
    const heif_error err = heif_context_encode_image(ctx, image, encoder, options, &handle);
    heif_encoding_options_free(options);
    if (nclx)
        heif_nclx_color_profile_free(nclx);
    heif_encoder_release(encoder);
    heif_image_release(image);
    if (err.code != heif_error_Ok)
        throw std::runtime_error("HEIC encoding failed");
    // EXIF is attached to an encoded image, so this needs the handle and has to come after
    // encoding but before the context is written.
    if (!planted.exif.empty()) {
        // As cameras write it: the APP1 identifier in front of the TIFF structure.
        const QByteArray exif = QByteArray("Exif\0\0", 6) + exifBlock(planted.exif);
        heif_context_add_exif_metadata(ctx, handle, exif.constData(), int(exif.size()));
    }
    heif_image_handle_release(handle);

    QByteArray out;
    // A lambda without captures converts to the C callback libheif expects; the target array
    // arrives through the user pointer. Appending works however many pieces the data comes in.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                           static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    heif_context_write(ctx, &writer, &out);
    heif_context_free(ctx);
    return out;
}
} // namespace

// Lists the types in file order. A wrong signature, a chunk that runs past the end, a bad checksum
// or leftover bytes give an empty list, so a non-empty result also shows that the chunk structure
// is intact.
std::vector<std::string> pngChunkTypes(const QByteArray& png)
{
    std::vector<std::string> types;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    qsizetype at = 8;
    // Twelve bytes are the least a chunk can take. For IHDR, at = 8 and length = 13 put the
    // checksum at 29 and the next chunk at 33.
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndianAt(png, at);
        if (at + 12 + qsizetype(length) > png.size())
            return {};
        const QByteArray body = png.mid(at + 4, 4 + qsizetype(length));
        const quint32 crc = bigEndianAt(png, at + 8 + qsizetype(length));
        if (crc != quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))))
            return {};
        types.push_back(body.left(4).toStdString());
        at += 12 + qsizetype(length);
    }
    // One to eleven stray bytes after the last chunk end the loop without being read, and are
    // caught here.
    if (at != png.size())
        return {};
    return types;
}

// Walks from segment to segment, so bytes inside a payload that look like a marker are not listed.
// A missing start marker, or another byte where a marker is due, gives an empty list.
std::vector<int> jpegMarkers(const QByteArray& jpeg)
{
    std::vector<int> markers;
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return {};
    markers.push_back(0xD8);
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return {};
        const int marker = uchar(jpeg[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        markers.push_back(marker);
        // The length includes its own two bytes but not the two of the marker, hence the step of 2
        // + length: a segment stating 16 takes up 18 bytes.
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xDA) { // entropy-coded data follows: scan for markers inside it
            at += 2 + length;
            while (at + 1 < jpeg.size()) {
                if (uchar(jpeg[at]) == 0xFF) {
                    const int next = uchar(jpeg[at + 1]);
                    // In scan data FF 00 stands for a plain FF byte, and D0 to D7 are restart
                    // markers. Neither ends the scan, and neither is listed.
                    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                        at += 2;
                        continue;
                    }
                    break;
                }
                ++at;
            }
            // Back to the outer loop with at on the marker that ended the scan. A progressive JPEG
            // has further scans, each handled the same way.
            continue;
        }
        if (marker == 0xD9)
            break;
        at += 2 + length;
    }
    // An end marker in the last two bytes is not seen by the loop, which needs four, so it is
    // added here. The check of the last entry prevents listing it twice when the loop did see it.
    if (jpeg.size() >= 2 && uchar(jpeg[jpeg.size() - 2]) == 0xFF && uchar(jpeg[jpeg.size() - 1]) == 0xD9 &&
        (markers.empty() || markers.back() != 0xD9))
        markers.push_back(0xD9);
    return markers;
}

// Chunks and checksums are valid, but the picture data inflates to just 256 zero bytes, whatever
// size the header claims. This makes a tiny file that announces a huge image.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr;
    putBigEndian(ihdr, width);
    putBigEndian(ihdr, height);
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGBA
    QByteArray idat(64, '\0');
    // Goes into compress as the room available, 64 bytes, and comes back as the size used, to
    // which idat is then cut. 256 equal bytes shrink far below that limit.
    uLongf len = uLongf(idat.size());
    const QByteArray zeros(256, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &len, reinterpret_cast<const Bytef*>(zeros.constData()),
             uLong(zeros.size()));
    idat.resize(qsizetype(len));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out += pngChunk("IHDR", ihdr);
    out += pngChunk("IDAT", idat);
    out += pngChunk("IEND", {});
    return out;
}

} // namespace pardella::testing
