/*
 * Checks the redaction renderer from its sizing formulas up to whole renders. The formula tests
 * pin sigma, cell size and the pixel rectangle of a region; the filter tests then hold blurRegion
 * and pixelateRegion against slow, direct computations. The mask test in turn builds its expected
 * images with those same functions, so a failure in the lower tests usually explains one in the
 * upper ones. The remaining tests cover what a render must leave alone, what it must not carry
 * over, watermark order, cancellation, null input and concurrent calls.
 */
#include "RenderFixtures.h"

#include "imaging/Filters.h"
#include "imaging/RedactionRenderer.h"
#include "imaging/SmartFill.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <thread>

using namespace pardella;
using namespace pardella::testing;

namespace {

const WatermarkConfig noWatermark{};

// The exact blur of the whole image over white with replicated edges.
QImage referenceBlur(const QImage& image, double sigma)
{
    cv::Mat rgb(image.height(), image.width(), CV_8UC3);
    // Adding 255 minus alpha puts a premultiplied pixel over white: a clear pixel gives 0 + 255 -
    // 0 = 255, while an opaque 120 stays 120 + 255 - 255 = 120.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < 3; ++c)
                rgb.at<cv::Vec3b>(y, x)[c] =
                    uchar(image.constScanLine(y)[4 * x + c] + 255 - image.constScanLine(y)[4 * x + 3]);
    // With a zero kernel size OpenCV derives the size from sigma, so the kernel grows with the
    // blur instead of cutting it off.
    cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    QImage out(image.size(), canonicalFormat);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < 3; ++c)
                out.scanLine(y)[4 * x + c] = rgb.at<cv::Vec3b>(y, x)[c];
            out.scanLine(y)[4 * x + 3] = 255;
        }
    return out;
}

bool uniformIn(const QImage& img, const QRect& r)
{
    // Read before any bounds are looked at, so `r` must be non-empty and lie inside the image; the
    // pixelation test skips empty cells before calling.
    const QRgb first = img.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

TEST(RendererFormulas, SigmaFollowsRegionHeightWithinLimits)
{
    // Only the height of 40 falls between the limits, where 22 / 40 gives a factor of 0.55. By
    // that factor 10 would give 5.5 and is raised to 14, and 400 would give 220 and is cut to 100.
    struct Case {
        double h, sigma;
    } cases[] = {{40, 22}, {10, 14}, {400, 100}, {0.5, 14}, {1000, 100}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(blurSigma(c.h), c.sigma) << c.h;
}

TEST(RendererFormulas, CellSizeDependsOnBarcodeSource)
{
    // Without a barcode, a height of 80 gives 20, a quarter of it, while a height of 20 gives 12
    // rather than 5, so a lower limit applies. Barcodes get coarser cells: 44 at 200 x 200, and
    // still 16 at 50 x 40.
    struct Case {
        bool barcode;
        double w, h, cell;
    } cases[] = {{false, 300, 20, 12}, {false, 300, 80, 20}, {true, 200, 200, 44}, {true, 50, 40, 16}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(pixelCellSize(c.barcode, c.w, c.h), c.cell) << c.w << "x" << c.h;
}

TEST(RendererFormulas, RegionPixelsCoverPartialEdgePixelsAndSkipInvalidRects)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QRectF rect;
        bool present;
        QRect pixels;
        QSizeF size;
    } cases[] = {
        // 10.5 ... 20.5 px on a 100 x 50 image covers columns 10 ... 20.
        {QRectF(0.105, 0.2, 0.1, 0.2), true, QRect(10, 10, 11, 10), QSizeF(10, 10)},
        // Half outside: intersected first, so w and h are those of the visible part.
        {QRectF(0.9, -0.2, 0.3, 0.4), true, QRect(90, 0, 10, 10), QSizeF(10, 10)},
        {QRectF(1.2, 0.2, 0.3, 0.3), false, {}, {}},
        {QRectF(-0.5, -0.5, 0.2, 0.2), false, {}, {}},
        {QRectF(0.2, 0.2, 0, 0.3), false, {}, {}},
        {QRectF(nan, 0.2, 0.3, 0.3), false, {}, {}},
        {QRectF(0.5, 0.5, inf, 0.1), true, QRect(50, 25, 50, 5), QSizeF(50, 5)},
    };
    for (const auto& c : cases) {
        const auto px = regionPixels(c.rect, 100, 50);
        ASSERT_EQ(px.has_value(), c.present) << c.rect.x() << "," << c.rect.y();
        if (!px)
            continue;
        // The pixel rectangle is rounded outwards and must match exactly. The size stays
        // unrounded, which is why the first case has 11 columns but a width of 10, and it needs a
        // tolerance for floating-point products.
        EXPECT_EQ(px->pixels, c.pixels);
        EXPECT_NEAR(px->size.width(), c.size.width(), 1e-9);
        EXPECT_NEAR(px->size.height(), c.size.height(), 1e-9);
    }
}

TEST(RendererFilters, RegionBlurMatchesExactWholeImageBlur)
{
    // The large-sigma path blurs a reduced copy; it must stay within two levels of the
    // exact blur, inside the image as well as at its border.
    const QImage input = photoLike(300, 250);
    struct Case {
        double sigma;
        QRect rect;
    } cases[] = {{14, QRect(150, 140, 100, 40)},  {22, QRect(0, 0, 60, 50)},       {40, QRect(120, 100, 160, 120)},
                 {100, QRect(100, 80, 160, 150)}, {100, QRect(200, 170, 100, 80)}, {100, QRect(0, 0, 300, 250)}};
    // The whole-image blur is slow at large sigmas, so each is computed once: the six cases need
    // four references. Looking up a double key works here because equal cases use the same
    // literal.
    std::map<double, QImage> references;
    for (const auto& c : cases) {
        if (!references.count(c.sigma))
            references[c.sigma] = referenceBlur(input, c.sigma);
        const QImage& reference = references[c.sigma];
        QImage out = input.copy();
        blurRegion(out, c.rect, c.sigma);
        EXPECT_LE(maxDifference(out, reference, c.rect), 2) << "sigma " << c.sigma;
        // Nothing outside the rectangle changes.
        QImage outside = out.copy();
        // Blackening the rectangle in both copies leaves only the pixels outside it to differ. The
        // temporary painter ends with its statement, so the image is no longer being painted on
        // when it is compared.
        QPainter(&outside).fillRect(c.rect, Qt::black);
        QImage inputOutside = input.copy();
        QPainter(&inputOutside).fillRect(c.rect, Qt::black);
        EXPECT_TRUE(samePixels(outside, inputOutside)) << "sigma " << c.sigma;
    }
}

TEST(RendererFilters, TransparentPixelsCountAsWhite)
{
    QImage clear(80, 60, canonicalFormat);
    clear.fill(Qt::transparent);
    QImage blurred = clear.copy(), pixelated = clear.copy();
    blurRegion(blurred, QRect(10, 10, 40, 30), 14);
    pixelateRegion(pixelated, QRect(10, 10, 40, 30), 12);
    for (const QImage* img : {&blurred, &pixelated}) {
        // Inside the rectangle, clear pixels must come out as opaque white, not as black or still
        // transparent. The point (5, 5) lies outside it and must stay clear.
        EXPECT_EQ(img->pixel(20, 20), qRgba(255, 255, 255, 255));
        EXPECT_EQ(qAlpha(img->pixel(5, 5)), 0);
    }
}

TEST(RendererFilters, PixelationGivesSquareCellsOfTheMeanColour)
{
    const QImage input = photoLike(200, 160);
    struct Case {
        QRect rect;
        double cell;
    } cases[] = {{QRect(40, 40, 80, 60), 20}, {QRect(13, 7, 101, 77), 12.5}, {QRect(0, 0, 200, 160), 44}};
    for (const auto& c : cases) {
        QImage out = input.copy();
        pixelateRegion(out, c.rect, c.cell);
        // The cell grid starts at the image's origin, not at the rectangle's corner, and a cell
        // begins at the rounded-up multiple of its size. With 12.5 the starts are 0, 13, 25, 38,
        // so cells are 13 or 12 pixels wide.
        for (long ky = 0; ky * c.cell < 160; ++ky) {
            for (long kx = 0; kx * c.cell < 200; ++kx) {
                const QRect cellRect(QPoint(int(std::ceil(kx * c.cell)), int(std::ceil(ky * c.cell))),
                                     QPoint(int(std::ceil((kx + 1) * c.cell)) - 1,
                                            int(std::ceil((ky + 1) * c.cell)) - 1));
                const QRect inside = cellRect & c.rect & out.rect();
                if (inside.isEmpty())
                    continue;
                ASSERT_TRUE(uniformIn(out, inside)) << "cell " << kx << "," << ky << " of " << c.cell;
                double sum = 0;
                // The mean is taken over the whole cell within the image, even where the rectangle
                // covers only part of it. For the rectangle starting at row 7, the first row of
                // cells also averages rows 0 to 6.
                const QRect full = cellRect & out.rect();
                for (int y = full.top(); y <= full.bottom(); ++y)
                    for (int x = full.left(); x <= full.right(); ++x)
                        sum += qRed(input.pixel(x, y));
                // Rounding a mean to a whole level moves it by at most 0.5; the extra 0.01 absorbs
                // floating-point error.
                EXPECT_NEAR(qRed(out.pixel(inside.topLeft())), sum / (full.width() * full.height()), 0.51);
            }
        }
        // Pixels just outside the rectangle keep their colour.
        if (c.rect.left() > 0) {
            EXPECT_EQ(out.pixel(c.rect.left() - 1, c.rect.top()), input.pixel(c.rect.left() - 1, c.rect.top()));
        }
    }
}

TEST(Renderer, SourceAndStyleChooseTheMask)
{
    const int W = 640, H = 480;
    const QImage input = photoLike(W, H);
    // The three rectangles do not overlap, so under the smart style each mask can be compared on
    // its own, against an otherwise untouched input.
    const QRect facePx(40, 40, 120, 160), barcodePx(400, 40, 200, 200), manualPx(120, 320, 300, 100);
    const std::vector<RedactionRegion> regions = {
        autoRegion(norm(facePx, W, H), SensitiveCategory::face),
        autoRegion(norm(barcodePx, W, H), SensitiveCategory::barcode),
        region(norm(manualPx, W, H)), // a manual region, even if a face lies under it
    };
    auto blurred = [&](const QRect& r) {
        QImage img = input.copy();
        blurRegion(img, r, blurSigma(r.height()));
        return img;
    };
    auto pixelated = [&](const QRect& r, bool barcode) {
        QImage img = input.copy();
        pixelateRegion(img, r, pixelCellSize(barcode, r.width(), r.height()));
        return img;
    };
    // The patch has the size of the rectangle, not of the image, so it is compared with a crop of
    // the render.
    const QImage filled = makeSmartFillPatch(input, manualPx);

    const QImage smart = renderRedactedImage(input, regions, RedactionStyle::smartSolidFill, noWatermark);
    // A difference is never negative, so a limit of 0 demands identical pixels within the
    // rectangle.
    EXPECT_LE(maxDifference(smart, blurred(facePx), facePx), 0);
    EXPECT_LE(maxDifference(smart, pixelated(barcodePx, true), barcodePx), 0);
    EXPECT_TRUE(samePixels(smart.copy(manualPx), filled));

    const QImage blur = renderRedactedImage(input, regions, RedactionStyle::gaussianBlur, noWatermark);
    const QImage pix = renderRedactedImage(input, regions, RedactionStyle::pixelate, noWatermark);
    // Both styles work on the progressively masked image, region after region.
    QImage blurAll = input.copy(), pixAll = input.copy();
    // The order must match that of `regions`, because a later filter may read pixels an earlier
    // one has changed. Barcodes keep their own cell size even when everything is pixelated, hence
    // the comparison with barcodePx.
    for (const QRect& r : {facePx, barcodePx, manualPx}) {
        blurRegion(blurAll, r, blurSigma(r.height()));
        pixelateRegion(pixAll, r, pixelCellSize(r == barcodePx, r.width(), r.height()));
    }
    EXPECT_TRUE(samePixels(blur, blurAll));
    EXPECT_TRUE(samePixels(pix, pixAll));
}

TEST(Renderer, DisabledAndOutsideRegionsLeaveTheImageAlone)
{
    const QImage input = photoLike(300, 200);
    // Each entry is skipped for one reason: three are disabled, one starts right of the image, one
    // ends above it at -0.1, and one has a NaN width. If any were drawn, the output would differ
    // from the input.
    std::vector<RedactionRegion> regions = {
        region(QRectF(0.1, 0.1, 0.5, 0.5), RedactionSource::makeManual(), false),
        region(QRectF(0.3, 0.3, 0.4, 0.4), RedactionSource::makeAuto(SensitiveCategory::face, {}), false),
        region(QRectF(0.2, 0.2, 0.3, 0.3), RedactionSource::makeAuto(SensitiveCategory::barcode, {}), false),
        region(QRectF(1.1, 0.2, 0.3, 0.3)),
        region(QRectF(0.2, -0.6, 0.3, 0.5)),
        region(QRectF(0.2, 0.2, std::numeric_limits<double>::quiet_NaN(), 0.3)),
    };
    for (RedactionStyle style : allRedactionStyles) {
        const QImage out = renderRedactedImage(input, regions, style, noWatermark);
        EXPECT_EQ(out.size(), input.size());
        EXPECT_EQ(out.format(), canonicalFormat);
        EXPECT_TRUE(samePixels(out, input)) << rawValue(style);
    }
}

TEST(Renderer, OutputIsAFreshCopyWithoutTheSourcesExtras)
{
    // The input is put into another pixel format and given a text entry and a resolution, so
    // handing back the source, or a plain copy of it, would fail the checks below.
    QImage input = photoLike(64, 48).convertToFormat(QImage::Format_ARGB32);
    input.setText(QStringLiteral("GPS"), QStringLiteral("31.2,121.5"));
    input.setDotsPerMeterX(11811);
    const QImage out = renderRedactedImage(input, {}, RedactionStyle::smartSolidFill, noWatermark);
    EXPECT_EQ(out.size(), input.size());
    EXPECT_EQ(out.format(), canonicalFormat);
    EXPECT_TRUE(out.textKeys().isEmpty());
    EXPECT_NE(out.dotsPerMeterX(), 11811);
    // samePixels compares raw bytes, so the input has to be converted to the output's layout
    // first.
    EXPECT_TRUE(samePixels(out, input.convertToFormat(canonicalFormat)));
}

TEST(Renderer, FillDestroysWhatItCovers)
{
    // Two inputs that differ only inside the filled regions give the same output.
    const int W = 400, H = 300;
    const QImage a = documentLike(W, H);
    QImage b = a.copy();
    const std::vector<QRect> areas = {QRect(20, 40, 200, 30), QRect(0, 250, 120, 50), QRect(300, 100, 100, 60)};
    std::vector<RedactionRegion> regions;
    {
        // The braces end this painter before the next one opens on the same image; Qt allows only
        // one active painter per image.
        QPainter p(&b);
        for (const QRect& r : areas) {
            p.fillRect(r, QColor(255, 0, 0));
            regions.push_back(region(norm(r, W, H)));
        }
    }
    // A fractional rectangle: the partly covered edge pixels are filled too.
    regions.push_back(region(QRectF(200.5 / W, 200.5 / H, 50.0 / W, 20.0 / H)));
    // The region spans 200.5 to 250.5 across and 200.5 to 220.5 down, which touches columns 200 to
    // 250 and rows 200 to 220: 51 x 21 pixels.
    QPainter(&b).fillRect(QRect(200, 200, 51, 21), Qt::blue);
    const QImage outA = renderRedactedImage(a, regions, RedactionStyle::smartSolidFill, noWatermark);
    const QImage outB = renderRedactedImage(b, regions, RedactionStyle::smartSolidFill, noWatermark);
    // Without this check, two identical inputs would make the next comparison pass while proving
    // nothing.
    EXPECT_FALSE(samePixels(a, b));
    EXPECT_TRUE(samePixels(outA, outB));
}

TEST(Renderer, WatermarkIsDrawnAboveEveryMask)
{
    const int W = 600, H = 400;
    const QImage input = solidImage(W, H, Qt::white);
    // The regions tile the image: fill on top, blur at the bottom left, pixelation at the bottom
    // right. Masking plain white yields no red, so ink found in an area can only come from the
    // watermark.
    const std::vector<RedactionRegion> regions = {
        region(QRectF(0, 0, 1, 0.5)),
        autoRegion(QRectF(0, 0.5, 0.5, 0.5), SensitiveCategory::face),
        autoRegion(QRectF(0.5, 0.5, 0.5, 0.5), SensitiveCategory::barcode),
    };
    WatermarkConfig wm;
    wm.isEnabled = true;
    // Full opacity lets the ink reach the output unmixed, which the exact colour match needs.
    // Softened glyph edges do not match and are not counted.
    wm.opacity = 1;
    wm.density = 1;
    wm.color = WatermarkColor::warningRed;
    const QImage out = renderRedactedImage(input, regions, RedactionStyle::smartSolidFill, wm);
    const RGBComponents ink = components(WatermarkColor::warningRed);
    const QRgb inkRgb = qRgb(qRound(ink.red * 255), qRound(ink.green * 255), qRound(ink.blue * 255));
    for (const QRect& quarter : {QRect(0, 0, W, H / 2), QRect(0, H / 2, W / 2, H / 2), QRect(W / 2, H / 2, W / 2, H / 2)}) {
        int inkPixels = 0;
        for (int y = quarter.top(); y <= quarter.bottom(); ++y)
            for (int x = quarter.left(); x <= quarter.right(); ++x)
                inkPixels += (out.pixel(x, y) & 0xffffff) == (inkRgb & 0xffffff);
        EXPECT_GT(inkPixels, 200) << quarter.x() << "," << quarter.y();
    }
}

TEST(Renderer, CancellationEndsTheRenderWithoutAnImage)
{
    const QImage input = photoLike(800, 600);
    std::stop_source cancelled;
    cancelled.request_stop();
    const std::vector<RedactionRegion> one = {region(QRectF(0.1, 0.1, 0.2, 0.2))};
    for (RedactionStyle style : allRedactionStyles)
        EXPECT_THROW(renderRedactedImage(input, one, style, noWatermark, cancelled.get_token()), CancellationError);

    // A blur list far too long to finish is stopped between regions once the task is cancelled.
    std::vector<RedactionRegion> many;
    // Offsets reach 0.7 across, so a region ends at the right border at most; downwards they reach
    // 0.8, and the lowest regions are clipped at the bottom.
    for (int i = 0; i < 20000; ++i)
        many.push_back(region(QRectF(0.05 * (i % 15), 0.1 * (i % 9), 0.3, 0.3)));
    std::stop_source source;
    // The async policy forces a separate thread; a deferred task would only start in get(), after
    // the stop request, and never test a stop in mid-render.
    auto running = std::async(std::launch::async, [&] {
        return renderRedactedImage(input, many, RedactionStyle::gaussianBlur, noWatermark, source.get_token());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    source.request_stop();
    // get() rethrows in this thread what the render threw in its own. If the list were finished
    // before the stop request, an image would come back and the test would fail.
    EXPECT_THROW(running.get(), CancellationError);
}

TEST(Renderer, NullImageIsARenderError)
{
    EXPECT_THROW(renderRedactedImage(QImage(), {}, RedactionStyle::smartSolidFill, noWatermark), RenderFailure);
}

TEST(Renderer, ConcurrentCallsGiveTheSameImage)
{
    const QImage input = documentLike(480, 320);
    const std::vector<RedactionRegion> regions = {region(QRectF(0.2, 0.15, 0.3, 0.1)),
                                                  autoRegion(QRectF(0.6, 0.5, 0.3, 0.3), SensitiveCategory::face)};
    WatermarkConfig wm;
    wm.isEnabled = true;
    // Rendered before any thread starts, as the reference. The threads share the input, regions
    // and watermark by reference, so a render that changed them or kept shared state could show up
    // as differing pixels.
    const QImage serial = renderRedactedImage(input, regions, RedactionStyle::smartSolidFill, wm);
    std::vector<std::future<QImage>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&] {
            return renderRedactedImage(input, regions, RedactionStyle::smartSolidFill, wm);
        }));
    for (auto& run : runs)
        EXPECT_TRUE(samePixels(run.get(), serial));
}
