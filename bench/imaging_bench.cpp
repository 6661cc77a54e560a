// Loader and encoder timings on 12 MP inputs made at start-up.
#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/TargetSizeEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace pardella;

namespace {

// Times opening a camera JPEG, encoding to PNG and JPEG, and encoding to a target size, on images
// drawn in memory. The photo and the screenshot are each built on first use and then kept, and the
// benchmarks fetch them before their timed loops, so drawing them is not measured. The noise uses
// fixed seeds, so repeated runs of one build work on the same pixels.
constexpr int photoWidth = 4032;
constexpr int photoHeight = 3024;

// Bilinear value noise on a grid of `cell` pixels: texture at one scale.
class ValueNoise {
public:
    // at() reads one grid point beyond the cell it is in, hence the extra columns. With 64-pixel
    // cells, x = 4031 lies in column 62 and needs 63, and the grid has 4032 / 64 + 2 = 65.
    ValueNoise(int cell, unsigned seed) : cell_(cell), cols_(photoWidth / cell + 2)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1, 1);
        grid_.resize(size_t(cols_) * size_t(photoHeight / cell + 2));
        for (float& g : grid_)
            g = u(rng);
    }
    // Blends the four grid points around the pixel, so the result stays within the -1 to 1 of the
    // grid. For x = 80 and 64-pixel cells, gx is 1 and tx is 16 / 64 = 0.25: three quarters of the
    // left point and one quarter of the right. x and y must lie inside the photo, as nothing is
    // checked here.
    float at(int x, int y) const
    {
        const int gx = x / cell_, gy = y / cell_;
        const float tx = float(x % cell_) / cell_, ty = float(y % cell_) / cell_;
        const auto g = [&](int cx, int cy) { return grid_[size_t(cy) * size_t(cols_) + size_t(cx)]; };
        const float top = g(gx, gy) * (1 - tx) + g(gx + 1, gy) * tx;
        const float bottom = g(gx, gy + 1) * (1 - tx) + g(gx + 1, gy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }

private:
    int cell_;
    int cols_;
    std::vector<float> grid_;
};

// Smooth colour fields, texture at three scales and sensor-like noise: compresses about
// like a camera photo (JPEG of roughly 0.4 bytes per pixel at quality 0.38).
QImage photoLike()
{
    QImage img(photoWidth, photoHeight, canonicalFormat);
    // A different seed for each layer keeps their patterns independent.
    const ValueNoise coarse(64, 1), medium(12, 2), fine(3, 3);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0, 4.0f);
    for (int y = 0; y < photoHeight; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < photoWidth; ++x) {
            const float fx = float(x) / photoWidth, fy = float(y) / photoHeight;
            // The weights add up to 92, which bounds the texture to 92 either way.
            const float texture = 40 * coarse.at(x, y) + 30 * medium.at(x, y) + 22 * fine.at(x, y);
            const float v[3] = {128 + 70 * std::sin(6 * fx + 2 * fy) + texture,
                                120 + 60 * std::cos(5 * fy - 3 * fx) + 0.8f * texture,
                                110 + 50 * std::sin(9 * fx * fy + 1) + 0.6f * texture};
            // Values can leave the byte range, such as 128 + 70 + 92 = 290 before noise, and
            // converting such a float to uchar is undefined, so clamp first. Noise is drawn anew
            // for each channel.
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = uchar(std::clamp(v[c] + noise(rng), 0.f, 255.f));
            // The step of 4 requires a canonicalFormat with four bytes per pixel.
            line[4 * x + 3] = 255;
        }
    }
    return img;
}

// Flat panels, coloured cards and lines of anti-aliased text.
QImage screenshotLike()
{
    QImage img(photoWidth, photoHeight, canonicalFormat);
    img.fill(QColor(246, 246, 248));
    QPainter p(&img);
    p.fillRect(0, 0, photoWidth, 90, QColor(40, 44, 52));
    p.fillRect(0, 90, 420, photoHeight - 90, QColor(232, 234, 238));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int y = 130; y < photoHeight; y += 34)
        p.drawText(460, y, QStringLiteral("Order 20240501123456 shipped to Beijing Chaoyang, phone 138 1234 5678, "
                                          "e-mail zhangsan@example.com, lorem ipsum dolor sit amet"));
    // Drawn after the text, so the cards cover parts of it. They form three rows of four: k = 5
    // lands in column 1 of row 1, at (1180, 1100).
    for (int k = 0; k < 12; ++k)
        p.fillRect(480 + (k % 4) * 700, 300 + (k / 4) * 800, 600, 500, QColor::fromHsv(k * 30, 120, 230));
    p.end();
    return img;
}

// A camera JPEG: stored sideways (orientation 6) with EXIF, GPS and IPTC.
QByteArray cameraJpeg()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(photoLike());
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS";
    exif["Exif.Image.Orientation"] = "6";
    exif["Exif.Photo.ExposureTime"] = "1/125";
    exif["Exif.Photo.FNumber"] = "28/10";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Degrees, minutes and seconds as fractions: 31 degrees 12 minutes, or 31.2 degrees.
    exif["Exif.GPSInfo.GPSLatitude"] = "31/1 12/1 0/1";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "121/1 30/1 0/1";
    image->iptcData()["Iptc.Application2.Byline"] = "Secret Person";
    image->writeMetadata();
    // The rewritten file is held by the image's own io, not by the jpeg array above, so it is read
    // back from there.
    Exiv2::BasicIo& io = image->io();
    io.open();
    const Exiv2::DataBuf out = io.read(long(io.size()));
    io.close();
    // Copies the bytes, since out releases its buffer on return.
    return QByteArray(reinterpret_cast<const char*>(out.pData_), qsizetype(out.size_));
}

const QImage& photo()
{
    static const QImage img = photoLike();
    return img;
}

const QImage& screenshot()
{
    static const QImage img = screenshotLike();
    return img;
}

const QImage& imageFor(const benchmark::State& state) { return state.range(0) == 0 ? photo() : screenshot(); }

void BM_OpenCameraJpeg(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count;
    // static makes the JPEG once.
    static const QByteArray bytes = cameraJpeg();
    for (auto _ : state) {
        LoadedImage loaded = decodeLoadedImage(bytes);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetLabel("12 MP, orientation 6, EXIF + GPS + IPTC");
}
BENCHMARK(BM_OpenCameraJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EncodePng(benchmark::State& state)
{
    const QImage& image = imageFor(state);
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = encodeWithoutMetadata(image, ExportFormat::png(), 1).size();
    // Size of the last encoding in units of 1e6 bytes, whereas the KB counter below divides by
    // 1024.
    state.counters["MB"] = double(bytes) / 1e6;
    state.SetLabel(state.range(0) == 0 ? "photo" : "screenshot");
}
BENCHMARK(BM_EncodePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_EncodeJpeg(benchmark::State& state)
{
    const QImage& image = imageFor(state);
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = encodeWithoutMetadata(image, ExportFormat::jpeg(0.88), 1).size();
    state.counters["MB"] = double(bytes) / 1e6;
    state.SetLabel(state.range(0) == 0 ? "photo, quality 0.88" : "screenshot, quality 0.88");
}
BENCHMARK(BM_EncodeJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TargetSize500KB(benchmark::State& state)
{
    const QImage& image = photo();
    TargetSizeResult result;
    // The limit is 500 * 1024 = 512000 bytes.
    for (auto _ : state)
        result = encodeToTargetSize(image, 500 * 1024, true);
    state.counters["KB"] = double(result.data.size()) / 1024;
    // Scale and quality show what the encoder settled on to meet the limit, so a change in time
    // can be told from a change in result.
    state.counters["scale"] = result.appliedScale;
    state.counters["quality"] = result.appliedQuality;
    state.SetLabel("photo, sharpening on");
}
BENCHMARK(BM_TargetSize500KB)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

PARDELLA_BENCHMARK_MAIN()
