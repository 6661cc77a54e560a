#include "ImageLoader.h"

#include "HeifDecoder.h"
#include "MetadataReport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QThreadPool>

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace pardella {
namespace {

// Largest decoded image accepted, in bytes of the canonical 4-byte format. Anything larger
// (a decompression bomb, or a header that lies) is reported as undecodable instead of
// exhausting memory.
constexpr qint64 maxDecodedBytes = qint64(1024) * 1024 * 1024;
constexpr qint64 maxDecodedPixels = maxDecodedBytes / 4;

// Holds a pool's worker (a moment at most) until `workers` of them have arrived, so that
// each piece of work is taken by a thread of its own and the pool makes all its threads.
void waitForAllWorkers(const std::atomic<int>& arrived, int workers)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (arrived.load() < workers && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// OpenCV's thread pool creates its worker threads the first time parallel work asks for
// them, and a worker that cannot be created then (the address space taken by a huge image)
// ends the whole process from inside the pool, where no caller can catch it. So the
// workers are all made here, before the first image takes any memory: each chunk waits
// (a moment at most) until every worker has taken one.
void startParallelWorkers()
{
    const int workers = std::max(1, cv::getNumThreads());
    std::atomic<int> arrived{0};
    try {
        cv::parallel_for_(
            cv::Range(0, workers),
            [&](const cv::Range& range) {
                arrived += range.size();
                waitForAllWorkers(arrived, workers);
            },
            workers);
    } catch (const cv::Exception&) {
    }
}

// Qt converts and scales large images on its global thread pool and waits for the pieces;
// a piece whose thread cannot be created is never run, and the wait never ends. Its threads
// are made now and kept (they would otherwise be ended after half a minute of idling and
// made again later, when memory may be short).
void startQtWorkers()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    pool->setExpiryTimeout(-1);
    const int workers = std::max(1, pool->maxThreadCount());
    auto arrived = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < workers; ++i)
        pool->start([arrived, workers] {
            ++*arrived;
            waitForAllWorkers(*arrived, workers);
        });
}

void initializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's own limit is in megabytes of its decoding format; keep it in line with ours.
        QImageReader::setAllocationLimit(int(maxDecodedBytes / (1024 * 1024)));
        metadata::initializeOnce();
        startParallelWorkers();
        startQtWorkers();
    });
}

[[noreturn]] void fail(PardellaImageError e) { throw ImageFailure(e); }

// EXIF code of a transformation that Qt read from the file itself.
std::uint32_t exifCodeOf(QImageIOHandler::Transformations t)
{
    switch (int(t)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

int defaultDotsPerMeter()
{
    static const int dpm = QImage(1, 1, canonicalFormat).dotsPerMeterX();
    return dpm;
}

// New pixel storage with nothing but the pixels: no text, colour space or resolution.
QImage pixelsOnly(const QImage& image)
{
    QImage fresh(image.size(), image.format());
    if (fresh.isNull())
        return fresh;
    const qsizetype rowBytes = std::min(fresh.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(fresh.scanLine(y), image.constScanLine(y), size_t(rowBytes));
    return fresh;
}

// The stored pixel shown at (x, y) is at sx = ax + bx·x + cx·y, sy = ay + by·x + cy·y.
struct SourceMap {
    int ax, bx, cx, ay, by, cy;
};

SourceMap sourceMapFor(std::uint32_t code, int w, int h)
{
    switch (code) {
    case 2: return {w - 1, -1, 0, 0, 0, 1};          // mirror horizontally
    case 3: return {w - 1, -1, 0, h - 1, 0, -1};     // rotate 180
    case 4: return {0, 1, 0, h - 1, 0, -1};          // mirror vertically
    case 5: return {0, 0, 1, 0, 1, 0};               // transpose
    case 6: return {0, 0, 1, h - 1, -1, 0};          // rotate 90 clockwise
    case 7: return {w - 1, 0, -1, h - 1, -1, 0};     // transverse
    case 8: return {w - 1, 0, -1, 0, 1, 0};          // rotate 90 anticlockwise
    default: return {0, 1, 0, 0, 0, 1};
    }
}

// Every 32-bit pixel copied once, in cache-sized tiles, rows of tiles in parallel.
void remap(const QImage& src, QImage& dst, const SourceMap& m)
{
    constexpr int tile = 64;
    const qsizetype bpl = src.bytesPerLine();
    const uchar* base = src.constBits();
    const qsizetype stepX = qsizetype(m.bx) * 4 + qsizetype(m.by) * bpl;
    uchar* const target = dst.bits(); // detached once here, not from the workers
    const qsizetype targetBpl = dst.bytesPerLine();
    const int width = dst.width();
    const int height = dst.height();
    const int tileRows = (height + tile - 1) / tile;
    cv::parallel_for_(cv::Range(0, tileRows), [&](const cv::Range& range) {
        for (int ty = range.start; ty < range.end; ++ty) {
            const int y0 = ty * tile;
            const int y1 = std::min(height, y0 + tile);
            for (int x0 = 0; x0 < width; x0 += tile) {
                const int x1 = std::min(width, x0 + tile);
                for (int y = y0; y < y1; ++y) {
                    const uchar* p = base + qsizetype(m.ax + m.bx * x0 + m.cx * y) * 4 +
                                     qsizetype(m.ay + m.by * x0 + m.cy * y) * bpl;
                    auto* out = reinterpret_cast<quint32*>(target + qsizetype(y) * targetBpl) + x0;
                    for (int x = x0; x < x1; ++x, p += stepX)
                        *out++ = *reinterpret_cast<const quint32*>(p);
                }
            }
        }
    });
}

// The same pixels under a fresh image header that carries no text, colour space or
// resolution: the buffer is shared, not copied, and freed with the last header.
QImage withoutExtras(QImage image)
{
    auto* keeper = new QImage(std::move(image));
    uchar* bits = keeper->bits(); // the keeper is its only owner: no copy is made here
    QImage out(bits, keeper->width(), keeper->height(), keeper->bytesPerLine(), keeper->format(),
               [](void* owned) { delete static_cast<QImage*>(owned); }, keeper);
    if (out.isNull()) {
        QImage copy = pixelsOnly(*keeper);
        delete keeper;
        return copy;
    }
    return out;
}

} // namespace

const ImageMetadataReport& ImageMetadataReport::empty()
{
    static const ImageMetadataReport report;
    return report;
}

QImage toCanonical(QImage image)
{
    if (image.isNull())
        return image;
    // Converted in place where Qt can (an image handed over with std::move is not copied).
    const QColorSpace cs = image.colorSpace();
    if (cs.isValid() && cs != QColorSpace(QColorSpace::SRgb)) {
        if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    if (image.format() != canonicalFormat)
        image.convertTo(canonicalFormat);
    if (image.isNull())
        return image;
    // Text chunks and comments of the source travel with a QImage and would be written
    // out again by Qt's writers; the source's profile and resolution are not ours either.
    if (!image.textKeys().isEmpty() || image.colorSpace().isValid())
        return withoutExtras(std::move(image));
    if (image.dotsPerMeterX() != defaultDotsPerMeter() || image.dotsPerMeterY() != defaultDotsPerMeter()) {
        image.setDotsPerMeterX(defaultDotsPerMeter());
        image.setDotsPerMeterY(defaultDotsPerMeter());
    }
    return image;
}

QImage normalizeOrientation(const QImage& image, std::uint32_t orientation)
{
    // Codes outside 1...8 state no known transform: the pixels are kept as they are.
    if (orientation <= 1 || orientation > 8)
        return image;
    if (image.isNull())
        fail(PardellaImageError::normalizationFailed);
    const QImage src = image.depth() == 32 ? image : image.convertToFormat(canonicalFormat);
    const bool swaps = orientation >= 5;
    QImage out(swaps ? src.height() : src.width(), swaps ? src.width() : src.height(), src.format());
    if (src.isNull() || out.isNull())
        fail(PardellaImageError::normalizationFailed);
    try {
        remap(src, out, sourceMapFor(orientation, src.width(), src.height()));
    } catch (const cv::Exception&) {
        fail(PardellaImageError::normalizationFailed);
    }
    return out;
}

LoadedImage decodeLoadedImage(const QByteArray& bytes)
{
    initializeOnce();

    QImage decoded;
    QByteArray heifExif;
    bool containerRotates = false; // HEIF: the decoder has applied the container's rotation
    std::uint32_t readerOrientation = 1;
    const heif::Probe heifProbe = heif::probe(bytes);
    if (heifProbe == heif::Probe::undecodable) {
        fail(PardellaImageError::decodingFailed);
    } else if (heifProbe == heif::Probe::decodable) {
        heif::Picture picture = heif::decodePrimary(bytes, maxDecodedPixels);
        decoded = std::move(picture.image);
        heifExif = std::move(picture.exif);
        containerRotates = true;
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(false);
        if (!reader.canRead())
            fail(PardellaImageError::invalidImage);
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > maxDecodedPixels)
            fail(PardellaImageError::decodingFailed);
        readerOrientation = exifCodeOf(reader.transformation());
        if (!reader.read(&decoded) || decoded.isNull())
            fail(PardellaImageError::decodingFailed);
    }
    if (qint64(decoded.width()) * decoded.height() > maxDecodedPixels)
        fail(PardellaImageError::decodingFailed);

    const metadata::FileMetadata meta =
        containerRotates ? metadata::readExifBlock(heifExif) : metadata::readFileMetadata(bytes);
    const std::uint32_t orientation = meta.orientation.value_or(containerRotates ? 1 : readerOrientation);

    QImage upright = toCanonical(std::move(decoded));
    if (upright.isNull())
        fail(PardellaImageError::decodingFailed);
    if (!containerRotates)
        upright = normalizeOrientation(upright, orientation);

    return LoadedImage{std::move(upright), orientation, meta.report, qint64(bytes.size())};
}

LoadedImage loadedImageFromQImage(const QImage& image)
{
    if (image.isNull())
        throw ImageFailure(PardellaImageError::decodingFailed);
    QImage canonical = toCanonical(image);
    if (canonical.isNull())
        throw ImageFailure(PardellaImageError::decodingFailed);
    return LoadedImage{std::move(canonical), 1, ImageMetadataReport::empty(), std::nullopt};
}

} // namespace pardella
