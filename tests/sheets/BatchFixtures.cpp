/*
 * Makes the input images for the batch tests and checks the files that come out. The makers draw a
 * card or noise, encode it with Qt and can add camera metadata through Exiv2. The metadata check
 * asks Exiv2 first, then picks a byte walker by the file signature; the walker accepts only listed
 * PNG chunks or JPEG markers and fails on others.
 */
#include "BatchFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <exiv2/exiv2.hpp>

#include <random>
#include <set>
#include <string>

namespace pardella::testing {

PhoneCard phoneCard()
{
    QImage image(900, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(56);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(QPoint(60, 120), QStringLiteral("Pardella 测试卡"));
    const QString label = QStringLiteral("手机号：");
    const QString digits = QStringLiteral("138 0013 8000");
    painter.drawText(QPoint(60, 240), label + digits);
    const QFontMetrics metrics(font);
    const int left = 60 + metrics.horizontalAdvance(label);
    // drawText takes the baseline, so the box starts one ascent above y = 240, and its left edge
    // is 60 plus the width of the label.
    const QRect phoneRect(left, 240 - metrics.ascent(), metrics.horizontalAdvance(digits),
                          metrics.ascent() + metrics.descent());
    painter.end();
    return {image, phoneRect};
}

QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The standard fixes the mt19937 sequence, so seed 7 gives the same pixels on every run and
    // platform.
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    return image;
}

QByteArray encodeWithQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

QByteArray withCameraMetadata(const QByteArray& jpeg, int orientation)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                           long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Degrees, minutes and seconds as fractions: 31 + 12/60 = 31.2 north.
    exif["Exif.GPSInfo.GPSLatitude"] = "31/1 12/1 0/1";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "121/1 24/1 0/1";
    exif["Exif.Image.Make"] = "Test Camera";
    // EXIF stores the orientation as a 16-bit value, and the cast makes Exiv2 pick that type. The
    // pixels themselves are not turned.
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:12:07 12:00:00";
    image->setExifData(exif);
    image->setComment("owner: secret person");
    // The setters only change the object; this call puts the tags into the bytes, which are then
    // read back from the start.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    Exiv2::DataBuf data = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char*>(data.pData_), qsizetype(data.size_));
}

namespace {

quint32 bigEndian32(const QByteArray& b, qsizetype at)
{
    // The uchar casts keep bytes from 0x80 up from being sign-extended. Callers must have four
    // bytes left at `at`; 00 00 01 2C gives 300.
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) |
           quint32(uchar(b[at + 3]));
}

::testing::AssertionResult pngChunksClean(const QByteArray& png)
{
    static const std::set<std::string> allowed = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND", "sRGB",
                                                  "gAMA", "cHRM", "pHYs", "sBIT", "bKGD"};
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const quint32 length = bigEndian32(png, at);
        const std::string type = png.mid(at + 4, 4).toStdString();
        if (!allowed.count(type))
            return ::testing::AssertionFailure() << "PNG chunk " << type;
        // Length, type and CRC take 4 bytes each on top of the data, so an IHDR of 13 bytes leads
        // from 8 to 33.
        at += 12 + qsizetype(length);
        if (type == "IEND")
            return at == png.size() ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << "bytes after IEND";
    }
    return ::testing::AssertionFailure() << "PNG without IEND";
}

::testing::AssertionResult jpegMarkersClean(const QByteArray& jpeg)
{
    auto byte = [&](qsizetype i) { return uchar(jpeg[i]); };
    qsizetype at = 2;
    while (at + 2 <= jpeg.size()) {
        if (byte(at) != 0xFF)
            return ::testing::AssertionFailure() << "no marker at " << at;
        const int marker = byte(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return ::testing::AssertionSuccess();
        // This range also lets in 0xC4, the Huffman tables. Comments (0xFE) and the APP segments
        // other than 0 and 14 fail below.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC;
        const bool pixelMarker = frame || marker == 0xCC || marker == 0xDB || marker == 0xDD || marker == 0xDA ||
                                 marker == 0xE0 || marker == 0xEE;
        if (!pixelMarker)
            return ::testing::AssertionFailure() << "JPEG marker 0x" << std::hex << marker;
        if (at + 4 > jpeg.size())
            break;
        if (marker == 0xE0 && jpeg.mid(at + 4, 5) != QByteArray("JFIF\0", 5))
            return ::testing::AssertionFailure() << "APP0 that is not JFIF";
        // The length counts its own two bytes but not the marker: a JFIF segment of length 16 at 2
        // ends at 20.
        const qsizetype length = (qsizetype(byte(at + 2)) << 8) | byte(at + 3);
        at += 2 + length;
        if (marker == 0xDA) { // entropy-coded data up to the next real marker
            // Within a scan, FF 00 is a data byte and FF D0 to FF D7 are restart markers, so
            // neither ends it. A progressive file comes back here for each further scan.
            while (at + 1 < jpeg.size() &&
                   !(byte(at) == 0xFF && byte(at + 1) != 0 && !(byte(at + 1) >= 0xD0 && byte(at + 1) <= 0xD7)))
                ++at;
        }
    }
    return ::testing::AssertionFailure() << "JPEG without EOI";
}

} // namespace

::testing::AssertionResult carriesNoMetadata(const QByteArray& file)
{
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()),
                                               long(file.size()));
        image->readMetadata();
        if (!image->exifData().empty() || !image->iptcData().empty() || !image->xmpData().empty() ||
            !image->comment().empty() || image->iccProfileDefined())
            return ::testing::AssertionFailure() << "Exiv2 finds metadata";
    } catch (const Exiv2::Error& e) {
        return ::testing::AssertionFailure() << "Exiv2 cannot read the file: " << e.what();
    }
    if (file.startsWith("\x89PNG\r\n\x1a\n"))
        return pngChunksClean(file);
    if (file.startsWith("\xFF\xD8"))
        return jpegMarkersClean(file);
    return ::testing::AssertionFailure() << "neither PNG nor JPEG";
}

int darkPixels(const QImage& image, const QRect& rect)
{
    int count = 0;
    // bottom() and right() are inclusive. The rectangle must lie inside the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
    return count;
}

QStringList folderEntries(const QString& folder)
{
    // QDir::System is what lists dangling symlinks and FIFOs; one of the tests plants such a link
    // and counts it.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace pardella::testing
