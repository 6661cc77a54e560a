/*
 * Draws the sample receipts and ID cards, encodes them as PNG files or as JPEG bytes with EXIF
 * tags, and wraps the detector in a callable. The drawing functions share one path: create a
 * Canvas, paint on its image through a QPainter in an inner block, then take the finished image
 * out. Texts and rectangles are placed with y counted up from the bottom, so a larger y sits
 * higher on the page. The side-by-side ID demo joins these steps, since it draws, detects, masks,
 * composes and writes in that order.
 */
#include "SampleDocuments.h"

#include "Drawing.h"

#include "detection/SensitiveDetector.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/MetadataReport.h"
#include "imaging/RedactionRenderer.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFontInfo>
#include <QLinearGradient>
#include <QPainterPath>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

namespace pardella::render {

namespace {

constexpr double jpegDefaultQuality = 0.75; // the JPEG library's own default

const QColor brandBlue = rgba(0.145, 0.388, 0.922, 1);

// Degrees as EXIF degree/minute/second rationals, seconds in hundredths.
Exiv2::URationalValue gpsRationals(double degrees)
{
    // Rounding once, to whole hundredths of an arc second, before splitting lets a carry reach the
    // minutes and degrees, so the seconds never come out as 60.00. For 31.2 this gives 11232000,
    // which splits into 31, 12 and 0/100; for -122.4194 it gives 44070984, which splits into 122,
    // 25 and 984/100.
    const long long hundredths = std::llround(std::fabs(degrees) * 3600.0 * 100.0);
    Exiv2::URationalValue value;
    value.value_.push_back({uint32_t(hundredths / 360000), 1});
    value.value_.push_back({uint32_t((hundredths % 360000) / 6000), 1});
    value.value_.push_back({uint32_t(hundredths % 6000), 100});
    return value;
}

// Smoothing is off so that stretching the code to the square keeps module edges hard instead of
// blending them into grey. The save and restore pair keeps that hint from leaking into later
// drawing.
void drawQRCode(QPainter& p, const QImage& code, const QRectF& square)
{
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(square, code);
    p.restore();
}

// Qt silently substitutes another font when a family is not installed. QFontInfo reports the
// family actually matched, and a mismatch switches to Helvetica at the same size.
QFont demoReceiptFont()
{
    QFont font = pixelFont(cjkFamily, 48);
    if (QFontInfo(font).family() != cjkFamily)
        font = pixelFont(QStringLiteral("Helvetica"), 48);
    return font;
}

} // namespace

// With neither lens model nor make set, encodeSampleJPEG leaves both tags out for this receipt.
SampleMetadata demoReceiptMetadata()
{
    return SampleMetadata{31.2, 121.4, QStringLiteral("2026:12:07 12:00:00"), std::nullopt, std::nullopt};
}

// Fills both optional fields, so this receipt's JPEG carries the lens model and make tags as well.
// The western longitude is negative here and loses its sign in gpsRationals.
SampleMetadata transferReceiptMetadata()
{
    return SampleMetadata{37.7749, -122.4194, QStringLiteral("2026:12:07 14:22:08"), QStringLiteral("iPhone 17 Pro"),
                          QStringLiteral("Apple")};
}

// A failure comes back as nullopt rather than as an exception, and both receipts then draw
// themselves without a code.
std::optional<QImage> qrCodeImage(const std::string& utf8, int scale)
{
    if (scale < 1)
        return std::nullopt;
    try {
        // The requested size of 0 by 0 yields the smallest matrix, one cell per module with the
        // margin included. The loop below does the enlarging, so the scale is exact.
        const ZXing::BitMatrix bits =
            ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(1).setEccLevel(4).encode(utf8, 0, 0);
        const int w = bits.width() * scale;
        const int h = bits.height() * scale;
        if (w <= 0 || h <= 0)
            return std::nullopt;
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation by being null; scanLine must not be used on such an
        // image.
        if (image.isNull())
            return std::nullopt;
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Integer division repeats each module over scale pixels both ways: at scale 6, x from
            // 0 to 5 reads module 0 and x from 6 to 11 reads module 1. Both colours are opaque, so
            // they are valid premultiplied values as they stand.
            for (int x = 0; x < w; ++x)
                line[x] = bits.get(x / scale, y / scale) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

// QSaveFile writes to a temporary file and only commit() puts it in place of the target. If this
// throws earlier, the destructor drops the temporary file and an existing target keeps its old
// content.
void writeFileReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
    // The order matters: a short write stops the evaluation before commit(), so truncated bytes
    // never replace the target.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
}

// The folder has to exist already, because QSaveFile creates no directories; otherwise the write
// throws.
void writePNG(const QImage& image, const QString& folder, const QString& name)
{
    writeFileReplacing(QDir(folder).filePath(name), encodeWithoutMetadata(image, ExportFormat::png(), 1));
}

// ---------------------------------------------------------------------------

std::vector<QString> demoReceiptLines(bool english)
{
    if (english)
        return {QStringLiteral("Account & Order Privacy Check"),
                QStringLiteral("Phone: (415) 555-2671"),
                QStringLiteral("SSN: 123-45-6789"),
                QStringLiteral("Bank Card: 4532 0151 1283 0366"),
                QStringLiteral("Email: ") + demoReceiptEmail,
                QStringLiteral("Server IP: 192.168.1.42"),
                QStringLiteral("Amount: $168.00"),
                QStringLiteral("Keep your personal records private.")};
    return {QStringLiteral("聊天与订单 · 隐私检查"),
            QStringLiteral("微信号：Tovesk_2026"),
            QStringLiteral("收件人：路人甲"),
            QStringLiteral("手机号：138 0013 8000"),
            QStringLiteral("身份证：11010519491231002X"),
            QStringLiteral("收货地址：北京市朝阳区幸福路88号"),
            QStringLiteral("电子邮箱：") + demoReceiptEmail,
            QStringLiteral("订单号：SF123456789012"),
            QStringLiteral("支付金额：¥ 168.00"),
            QStringLiteral("请妥善保管您的订单信息。")};
}

QImage drawDemoReceiptImage(bool english)
{
    Canvas canvas(1440, 1200);
    {
        // The painter lives in its own block so that it is destroyed, and has finished painting,
        // before take() hands the image out. The other drawing functions rely on the same scoping.
        QPainter p(&canvas.image());
        canvas.prepare(p);
        p.fillRect(canvas.image().rect(), gray(0.95));
        p.fillRect(canvas.rect(70, 100, 1300, 1000), Qt::white);
        const QFont font = demoReceiptFont();
        const auto lines = demoReceiptLines(english);
        // Lines step down by 90 from 1010, so the eighth English line lands at 380 and the tenth
        // Chinese line at 200. The last two Chinese lines share their height with the QR code,
        // which starts at x 1050, so they must stay short enough not to run into it.
        for (size_t i = 0; i < lines.size(); ++i)
            canvas.text(p, lines[i], font, gray(0.12), 120, 1010 - 90 * double(i));
        if (const auto code = qrCodeImage(demoReceiptQRText.toStdString(), 6))
            drawQRCode(p, *code, canvas.rect(1050, 140, 210, 210));
    }
    return canvas.take();
}

// Works in two passes: the image is first encoded without metadata, then Exiv2 adds the tags to
// that JPEG in memory. No file on disk is involved.
QByteArray encodeSampleJPEG(const QImage& image, const SampleMetadata& metadata)
{
    const QByteArray jpeg = encodeWithoutMetadata(image, ExportFormat::jpeg(jpegDefaultQuality), 1);
    metadata::initializeOnce();
    try {
        // Exiv2 may refer to these bytes without copying them until it writes, so jpeg has to stay
        // alive as long as file is in use.
        auto file = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                              long(jpeg.size()));
        if (file.get() == nullptr)
            throw ImageFailure(PardellaImageError::destinationFailed);
        Exiv2::ExifData exif;
        exif["Exif.GPSInfo.GPSLatitude"] = gpsRationals(metadata.latitude);
        exif["Exif.GPSInfo.GPSLongitude"] = gpsRationals(metadata.longitude);
        exif["Exif.Photo.DateTimeOriginal"] = metadata.dateTimeOriginal.toStdString();
        // The optional tags are set only when a value is present; otherwise the tag is absent
        // rather than empty.
        if (metadata.lensModel)
            exif["Exif.Photo.LensModel"] = metadata.lensModel->toStdString();
        if (metadata.make)
            exif["Exif.Image.Make"] = metadata.make->toStdString();
        // setExifData only changes the image object; writeMetadata is what rebuilds the JPEG
        // stream that is read back below.
        file->setExifData(exif);
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        if (io.open() != 0)
            throw ImageFailure(PardellaImageError::finalizationFailed);
        // Reading has to start at the first byte for size() bytes to cover the whole JPEG.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf out = io.read(long(io.size()));
        io.close();
        if (out.size_ <= 0)
            throw ImageFailure(PardellaImageError::finalizationFailed);
        // Makes a deep copy, since out frees its buffer when the function returns.
        return QByteArray(reinterpret_cast<const char*>(out.pData_), qsizetype(out.size_));
    } catch (const Exiv2::AnyError&) {
        // Only Exiv2's own errors are translated here. The ImageFailure exceptions thrown inside
        // the block pass through with their own codes.
        throw ImageFailure(PardellaImageError::finalizationFailed);
    }
}

// The caller supplies title and subtitle already in the right language; the flag only switches the
// two fixed lines below them. The four lines are spaced 100 apart, from 510 down to 210.
QImage drawSpecimenCardImage(const QString& title, const QString& subtitle, bool english)
{
    Canvas canvas(1000, 630);
    {
        QPainter p(&canvas.image());
        canvas.prepare(p);
        p.fillRect(canvas.image().rect(), rgba(0.91, 0.95, 0.96, 1));
        const QColor ink = gray(0.16);
        canvas.text(p, title, pixelFont(cjkFamily, 56), ink, 65, 510);
        canvas.text(p, subtitle, pixelFont(cjkFamily, 38), ink, 65, 410);
        canvas.text(p, english ? QStringLiteral("Name: Sample User") : QStringLiteral("姓名：示例用户"),
                    pixelFont(cjkFamily, 38), ink, 65, 310);
        canvas.text(p,
                    english ? QStringLiteral("ID: 110101 •••• •••• 1234")
                            : QStringLiteral("证件号码：110101 •••• •••• 1234"),
                    pixelFont(cjkFamily, 38), ink, 65, 210);
    }
    return canvas.take();
}

QImage drawResidentIDCardImage()
{
    Canvas canvas(1280, 800);
    {
        QPainter p(&canvas.image());
        canvas.prepare(p);
        // Both end points have the same y, so the colour changes only from left to right.
        QLinearGradient gradient(canvas.point(0, 400), canvas.point(1280, 400));
        gradient.setColorAt(0, rgba(0.69, 0.79, 0.77, 1));
        gradient.setColorAt(1, rgba(0.94, 0.95, 0.88, 1));
        p.fillRect(canvas.image().rect(), gradient);

        p.setPen(QPen(rgba(0.5, 0.68, 0.67, 0.23), 0.7));
        // Each pass draws one rising and one falling diagonal, which cross into a lattice.
        // Starting at -800, the card's height, lets lines that begin left of the card still cover
        // its left side.
        for (int x = -800; x <= 1280; x += 18) {
            p.drawLine(canvas.point(x, 0), canvas.point(x + 800, 800));
            p.drawLine(canvas.point(x + 800, 0), canvas.point(x, 800));
        }

        const QColor labelInk = rgba(0.22, 0.39, 0.48, 1);
        canvas.text(p, QStringLiteral("中华人民共和国居民身份证"), pixelFont(cjkFamily, 46), labelInk, 350, 710);
        struct Row {
            QString label;
            QString value;
            double y;
        };
        // Rows with an empty label continue the address above them.
        const Row rows[] = {
            {QStringLiteral("姓名"), QStringLiteral("路人甲"), 600},
            {QStringLiteral("性别"), QStringLiteral("男    民族 汉"), 525},
            {QStringLiteral("出生"), QStringLiteral("1998年5月12日"), 450},
            {QStringLiteral("住址"), QStringLiteral("广东省深圳市南山区"), 370},
            {QString(), QStringLiteral("科技路88号幸福小区"), 305},
            {QString(), QStringLiteral("2栋301室"), 240},
            {QStringLiteral("公民身份号码"), QStringLiteral("11010519491231002X"), 110},
        };
        const QFont labelFont = pixelFont(cjkFamily, 39);
        const QFont valueFont = pixelFont(cjkFamily, 42);
        for (const Row& row : rows) {
            canvas.text(p, row.label, labelFont, labelInk, 55, row.y);
            // The six-character number label needs about 6 × 39 = 234 pixels from x 55, ending
            // near 289. Its value therefore starts at 320, as 190 would print over the label.
            const double x = row.label == QStringLiteral("公民身份号码") ? 320 : 190;
            canvas.text(p, row.value, valueFont, gray(0.1), x, row.y);
        }

        // Without this the ellipse would be outlined with whatever pen was set last.
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(0.69, 0.77, 0.76, 0.8));
        p.drawEllipse(canvas.rect(950, 370, 180, 230));
    }
    return canvas.take(PardellaImageError::finalizationFailed);
}

// Returning a callable lets callers of the pipelines pass a different detector with the same
// signature.
RegionDetector realRegionDetector()
{
    return [](const QImage& image, const DetectionOptions& options) {
        return SensitiveDetector::detectRegions(image, options);
    };
}

// Detection and masking both use the same specimen image, so the region coordinates fit without
// conversion. The specimen itself stays unmasked for the left half.
void renderResidentIDCardDemo(const QString& folder, const RegionDetector& detect)
{
    const QImage specimen = drawResidentIDCardImage();
    const auto regions = detect(specimen, DetectionOptions{defaultEnabledCategories(), {}});
    const QImage redacted =
        renderRedactedImage(specimen, regions, RedactionStyle::smartSolidFill, defaultWatermarkConfig);

    // The width is 20 + 1280 + 20 + 1280 + 20 and the height 40 + 800 + 40, so both cards keep
    // their full size with even gaps. Changing the specimen's size means changing these numbers
    // and the two rectangles below.
    Canvas canvas(2620, 880);
    {
        QPainter p(&canvas.image());
        canvas.prepare(p);
        p.fillRect(canvas.image().rect(), gray(0.94));
        p.drawImage(canvas.rect(20, 40, 1280, 800), specimen);
        p.drawImage(canvas.rect(1320, 40, 1280, 800), redacted);
    }
    writePNG(canvas.take(PardellaImageError::finalizationFailed), folder, residentIDDemoFileName);
}

// ---------------------------------------------------------------------------

QImage drawTransferReceiptImage()
{
    Canvas canvas(1440, 1120);
    {
        QPainter p(&canvas.image());
        canvas.prepare(p);
        p.fillRect(canvas.image().rect(), rgba(0.945, 0.957, 0.976, 1));

        const QRectF card = canvas.rect(64, 56, 1312, 1008);
        QPainterPath cardPath;
        cardPath.addRoundedRect(card, 28, 28);
        // The shadow comes before the white fill, which then covers the part lying under the card.
        drawShadow(p, cardPath, QPointF(0, 8), 28, rgba(0.06, 0.1, 0.22, 0.1));
        p.fillPath(cardPath, Qt::white);
        p.strokePath(cardPath, QPen(rgba(0.86, 0.89, 0.94, 1), 2));

        // The header tint and the blue bar reach the card's top edge at 56 + 1008 = 1064. The clip
        // cuts them to the rounded corners, and restore() lifts it again for everything after.
        p.save();
        p.setClipPath(cardPath);
        p.fillRect(canvas.rect(64, 916, 1312, 148), rgba(0.972, 0.98, 0.996, 1));
        p.fillRect(canvas.rect(64, 1056, 1312, 8), brandBlue);
        p.restore();
        p.fillRect(canvas.rect(64, 916, 1312, 2), rgba(0.89, 0.91, 0.95, 1));

        const QString brand = QStringLiteral("Quessel Pay");
        p.setPen(Qt::NoPen);
        p.setBrush(brandBlue);
        p.drawEllipse(canvas.rect(114, 958, 58, 58));
        canvas.text(p, brand.left(1), pixelFont(cjkFamily, 34, QFont::Bold), Qt::white, 131, 974);
        canvas.text(p, brand, pixelFont(cjkFamily, 36, QFont::Bold), rgba(0.09, 0.12, 0.19, 1), 192, 986);
        canvas.text(p, QStringLiteral("Wire Transfer & Account Verification Receipt"),
                    pixelFont(cjkFamily, 22, QFont::Medium), rgba(0.42, 0.47, 0.56, 1), 192, 946);

        QPainterPath pill;
        // A radius of 23 is half the height of 46, which makes the ends full half circles.
        pill.addRoundedRect(canvas.rect(1124, 966, 204, 46), 23, 23);
        p.fillPath(pill, rgba(0.89, 0.98, 0.94, 1));
        canvas.text(p, QStringLiteral("●  SETTLED"), pixelFont(cjkFamily, 22, QFont::Bold), rgba(0.04, 0.56, 0.36, 1),
                    1158, 980);

        struct Row {
            QString label;
            QString value;
            bool monospaced;
        };
        const Row rows[] = {
            {QStringLiteral("Name:"), QStringLiteral("Lioran Vestran"), false},
            {QStringLiteral("Phone:"), QStringLiteral("(415) 555-2671"), true},
            {QStringLiteral("Email:"), transferReceiptEmail, false},
            {QStringLiteral("IBAN:"), QStringLiteral("DE89 3704 0044 0532 0130 00"), true},
            {QStringLiteral("Card Number:"), QStringLiteral("4532 0151 1283 0366"), true},
            {QStringLiteral("Address:"), QStringLiteral("742 Evergreen Terrace, Austin, TX"), false},
            {QStringLiteral("Server IP:"), QStringLiteral("192.168.1.42"), true},
            {QStringLiteral("Amount:"), QStringLiteral("$1,248.00"), true},
        };
        const QFont labelFont = pixelFont(cjkFamily, 30, QFont::DemiBold);
        const QFont valueFont = pixelFont(cjkFamily, 32, QFont::Medium);
        const QFont monoValueFont = pixelFont(monoFamily, 32, QFont::Medium);
        const int rowCount = int(std::size(rows));
        for (int i = 0; i < rowCount; ++i) {
            // Rows step down by 88 from 840, so the eighth and last one lands at 224, above the
            // reference line at 102.
            const double y = 840 - 88 * i;
            canvas.text(p, rows[i].label, labelFont, rgba(0.4, 0.45, 0.55, 1), 118, y);
            canvas.text(p, rows[i].value, rows[i].monospaced ? monoValueFont : valueFont, rgba(0.07, 0.1, 0.18, 1),
                        392, y);
            if (i < rowCount - 1) {
                // Separators under the first five rows span the card's inner width. The one under
                // the sixth row lies at 840 - 440 - 26 = 374, level with the top of the QR
                // backing, so from there on they stop at x 968, short of the backing at 1094.
                const double w = i <= 4 ? 1312 - 108 : 850;
                p.fillRect(canvas.rect(118, y - 26, w, 1.5), rgba(0.93, 0.95, 0.97, 1));
            }
        }

        canvas.text(p,
                    QStringLiteral("Reference: QP-2026-88410  ·  Keep personal banking details private before sharing."),
                    pixelFont(cjkFamily, 22), rgba(0.48, 0.53, 0.62, 1), 118, 102);

        if (const auto code = qrCodeImage(demoReceiptPageURL.toStdString(), 8)) {
            // The 234 square leaves a border of 12 around the 210 code. It is drawn inside the
            // condition, so no empty frame remains when the code cannot be made.
            const QRectF backing = canvas.rect(1094, 140, 234, 234);
            p.fillRect(backing, rgba(0.97, 0.98, 1, 1));
            p.setPen(QPen(rgba(0.87, 0.9, 0.95, 1), 2));
            // The blue brush set for the badge could otherwise fill the frame over the pale
            // backing.
            p.setBrush(Qt::NoBrush);
            p.drawRect(backing);
            drawQRCode(p, *code, canvas.rect(1106, 152, 210, 210));
        }
    }
    return canvas.take();
}

// Front and back share background, hatching and title band; only the body below the band depends
// on the flag.
QImage drawNationalIDCardImage(bool front)
{
    Canvas canvas(1040, 656);
    {
        QPainter p(&canvas.image());
        canvas.prepare(p);
        QLinearGradient gradient(canvas.point(0, 0), canvas.point(1040, 656));
        gradient.setColorAt(0, rgba(0.88, 0.93, 0.99, 1));
        gradient.setColorAt(1, rgba(0.96, 0.98, 1, 1));
        p.fillRect(canvas.image().rect(), gradient);

        p.setPen(QPen(rgba(0.25, 0.45, 0.85, 0.08), 1));
        // The lines run at 45 degrees because each moves 656 both across and up. Starting one card
        // height to the left fills the upper left corner too.
        for (int x = -656; x <= 1040; x += 24)
            p.drawLine(canvas.point(x, 0), canvas.point(x + 656, 656));

        // Fills the top of the card, 564 + 92 = 656, and is drawn after the hatching so that it
        // hides the lines beneath the title.
        p.fillRect(canvas.rect(0, 564, 1040, 92), brandBlue);
        canvas.text(p,
                    front ? QStringLiteral("NATIONAL IDENTITY CARD  ·  FRONT")
                          : QStringLiteral("NATIONAL IDENTITY CARD  ·  BACK"),
                    pixelFont(cjkFamily, 30, QFont::Bold), Qt::white, 52, 596);

        const QColor captionInk = rgba(0.36, 0.45, 0.6, 1);
        const QColor valueInk = rgba(0.1, 0.14, 0.22, 1);
        if (front) {
            p.fillRect(canvas.rect(56, 170, 220, 286), rgba(0.8, 0.86, 0.95, 1));
            p.setPen(Qt::NoPen);
            p.setBrush(rgba(0.46, 0.56, 0.72, 1));
            // The upper ellipse forms a head and the lower one the shoulders; both stay inside the
            // portrait panel filled just before.
            p.drawEllipse(canvas.rect(118, 318, 96, 108));
            p.drawEllipse(canvas.rect(86, 176, 160, 130));
            const QFont caption = pixelFont(cjkFamily, 20, QFont::DemiBold);
            canvas.text(p, QStringLiteral("FULL NAME"), caption, captionInk, 320, 446);
            canvas.text(p, QStringLiteral("LIORAN M. VESTRAN"), pixelFont(cjkFamily, 36, QFont::Bold), valueInk, 320,
                        404);
            canvas.text(p, QStringLiteral("DATE OF BIRTH"), caption, captionInk, 320, 332);
            canvas.text(p, QStringLiteral("1994-08-19"), pixelFont(monoFamily, 32, QFont::DemiBold), valueInk, 320,
                        292);
            canvas.text(p, QStringLiteral("DOCUMENT NO."), caption, captionInk, 320, 220);
            canvas.text(p, QStringLiteral("ID-4892 •••• 7710"), pixelFont(monoFamily, 32, QFont::DemiBold), valueInk,
                        320, 180);
            canvas.text(p, QStringLiteral("SAMPLE DEMO ID · NON-VALID SPECIMEN"),
                        pixelFont(cjkFamily, 22, QFont::Medium), rgba(0.35, 0.42, 0.54, 1), 56, 66);
        } else {
            const QFont caption = pixelFont(cjkFamily, 22, QFont::DemiBold);
            canvas.text(p, QStringLiteral("ISSUING AUTHORITY"), caption, captionInk, 56, 468);
            canvas.text(p, QStringLiteral("Department of Civic Records · Specimen"),
                        pixelFont(cjkFamily, 34, QFont::Bold), valueInk, 56, 424);
            canvas.text(p, QStringLiteral("VALIDITY"), caption, captionInk, 56, 344);
            canvas.text(p, QStringLiteral("2024-01-01  —  2034-01-01"), pixelFont(monoFamily, 30, QFont::DemiBold),
                        valueInk, 56, 300);
            // The plain panel hides the hatching behind the two machine-readable lines, and the
            // fixed-width font keeps their characters in columns.
            p.fillRect(canvas.rect(40, 56, 960, 150), rgba(0.94, 0.96, 0.99, 1));
            const QFont zone = pixelFont(monoFamily, 28, QFont::Medium);
            canvas.text(p, machineZoneLine1, zone, valueInk, 64, 146);
            canvas.text(p, machineZoneLine2, zone, valueInk, 64, 92);
        }
    }
    return canvas.take();
}

} // namespace pardella::render
