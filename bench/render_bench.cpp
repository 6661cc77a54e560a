// Renderer timings: the interactive preview, the full-resolution render and the blur style
// on a 12 MP photo. Fixtures are made in memory.
#include "imaging/ImageLoader.h"
#include "imaging/RedactionRenderer.h"
#include "imaging/SmartFill.h"
#include "imaging/Watermark.h"

#include <QGuiApplication>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

using namespace pardella;

namespace {

// The generator starts from a fixed state, so each run measures the same pixels. Gradients, a
// checker pattern and noise keep the picture from being flat.
QImage photo(int width, int height)
{
    QImage img(width, height, canonicalFormat);
    std::uint32_t state = 11;
    for (int y = 0; y < height; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32 by design. The top eight bits are used because
            // the low bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            // The remainder is 0 to 30, so the noise runs from -15 to 15.
            const int noise = int((state >> 24) % 31) - 15;
            // Writes four bytes per pixel with opaque alpha last, so canonicalFormat has to keep
            // that layout. At x = 0 this channel lies between 25 and 55.
            line[4 * x + 0] = uchar(std::clamp(40 + 180 * x / width + noise, 0, 255));
            line[4 * x + 1] = uchar(std::clamp(200 - 150 * y / height + noise, 0, 255));
            line[4 * x + 2] = uchar(std::clamp(90 + 60 * ((x / 37 + y / 23) % 2) + noise, 0, 255));
            line[4 * x + 3] = 255;
        }
    }
    return img;
}

// Takes pixels and stores fractions of the image: x 60 and width 300 on a 1600 px image become
// 0.0375 and 0.1875. The casts to double prevent an integer division that would give 0.
RedactionRegion at(int x, int y, int w, int h, int width, int height, RedactionSource source)
{
    return RedactionRegion{QUuid::createUuid(),
                           QRectF(double(x) / width, double(y) / height, double(w) / width, double(h) / height),
                           std::move(source), true};
}

RedactionSource text() { return RedactionSource::makeAuto(SensitiveCategory::phone, QStringLiteral("138")); }
RedactionSource face() { return RedactionSource::makeAuto(SensitiveCategory::face, {}); }
RedactionSource code() { return RedactionSource::makeAuto(SensitiveCategory::barcode, {}); }

WatermarkConfig watermarkOn()
{
    WatermarkConfig wm;
    wm.isEnabled = true;
    return wm;
}

// The regions are built by the caller, so the loop times rendering and the release of the result.
// DoNotOptimize keeps the otherwise unused image from being optimised away.
void run(benchmark::State& state, const QImage& image, const std::vector<RedactionRegion>& regions,
         RedactionStyle style, const WatermarkConfig& wm)
{
    for (auto _ : state) {
        QImage out = renderRedactedImage(image, regions, style, wm);
        benchmark::DoNotOptimize(out.constBits());
    }
}

// 1600 x 1200, 20 text regions of about 300 x 30, two faces of 400 x 400, one code of 200 x 200.
void BM_PreviewRender(benchmark::State& state)
{
    const int W = 1600, H = 1200;
    // Static because the library may call the function several times while it settles on an
    // iteration count; the photo is then made once.
    static const QImage image = photo(W, H);
    std::vector<RedactionRegion> regions;
    // Two columns at x 60 and 820, ten rows from y 40 to 1030. The faces fill the gap from 420 to
    // 820 and the code starts at 1200, so no regions overlap.
    for (int i = 0; i < 20; ++i)
        regions.push_back(at(60 + (i % 2) * 760, 40 + (i / 2) * 110, 300, 30, W, H, text()));
    regions.push_back(at(420, 100, 400, 400, W, H, face()));
    regions.push_back(at(420, 650, 400, 400, W, H, face()));
    regions.push_back(at(1200, 900, 200, 200, W, H, code()));
    run(state, image, regions, RedactionStyle::smartSolidFill, watermarkOn());
}
BENCHMARK(BM_PreviewRender)->Unit(benchmark::kMillisecond);

// 4032 x 3024 with 30 fill regions, two faces of 1000 x 1000 and the watermark.
void BM_FullResolutionRender(benchmark::State& state)
{
    const int W = 4032, H = 3024;
    static const QImage image = photo(W, H);
    std::vector<RedactionRegion> regions;
    // Three columns at x 100, 1400 and 2700, ten rows from y 80 to 2690. Unlike in the preview,
    // the faces lie over text here: each one overlaps four text regions.
    for (int i = 0; i < 30; ++i)
        regions.push_back(at(100 + (i % 3) * 1300, 80 + (i / 3) * 290, 700, 70, W, H, text()));
    regions.push_back(at(300, 1200, 1000, 1000, W, H, face()));
    regions.push_back(at(2500, 1500, 1000, 1000, W, H, face()));
    run(state, image, regions, RedactionStyle::smartSolidFill, watermarkOn());
}
BENCHMARK(BM_FullResolutionRender)->Unit(benchmark::kMillisecond);

// The blur style with 50 regions on 12 MP.
void BM_BlurStyle50Regions(benchmark::State& state)
{
    const int W = 4032, H = 3024;
    static const QImage image = photo(W, H);
    std::vector<RedactionRegion> regions;
    // Five columns 780 px apart and ten rows 290 px apart, each region 600 x 80, so none overlap
    // and the last one ends at 3820 x 2770, inside the photo.
    for (int i = 0; i < 50; ++i)
        regions.push_back(at(100 + (i % 5) * 780, 80 + (i / 5) * 290, 600, 80, W, H, text()));
    run(state, image, regions, RedactionStyle::gaussianBlur, WatermarkConfig{});
}
BENCHMARK(BM_BlurStyle50Regions)->Unit(benchmark::kMillisecond);

void BM_WatermarkOnly12MP(benchmark::State& state)
{
    static const QImage image = photo(4032, 3024);
    // With no regions, what remains is the watermark and the fixed cost of a render, a baseline
    // for the full-resolution figure.
    run(state, image, {}, RedactionStyle::smartSolidFill, watermarkOn());
}
BENCHMARK(BM_WatermarkOnly12MP)->Unit(benchmark::kMillisecond);

void BM_SmartFillLargeRegion(benchmark::State& state)
{
    static const QImage image = photo(4032, 3024);
    for (auto _ : state) {
        // Calls the patch builder directly, without the renderer, for a 2000 x 600 area that lies
        // wholly inside the photo.
        QImage patch = makeSmartFillPatch(image, QRect(1000, 1000, 2000, 600));
        benchmark::DoNotOptimize(patch.constBits());
    }
}
BENCHMARK(BM_SmartFillLargeRegion)->Unit(benchmark::kMillisecond);

} // namespace

PARDELLA_BENCHMARK_MAIN()
