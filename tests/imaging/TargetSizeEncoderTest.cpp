/*
 * Checks a JPEG encoder that searches for a scale and then a quality to stay within a byte budget.
 * The search walks down a ladder of scales at quality 0.38, tries 0.2 once at the smallest scale,
 * and after a fit tries 0.96 before bisecting. Most tests pass in a fake that logs each trial and
 * answers with a chosen byte count, so the exact order of trials can be checked; the last two run
 * the real encoder.
 */
#include "Fixtures.h"
#include "MetadataFixtures.h"

#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/TargetSizeEncoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace pardella;
using namespace pardella::testing;

namespace {

struct Trial {
    QSize size;
    double quality;
};

// Records every trial encode and answers with a byte count chosen by the test.
struct FakeEncoder {
    explicit FakeEncoder(std::function<qsizetype(QSize, double)> f) : bytesFor(std::move(f)) {}

    std::function<qsizetype(QSize, double)> bytesFor;
    std::vector<Trial> trials;
    std::vector<QImage> images;
    // Called with the number of trials so far, counted from 1, before the answer goes back, so a
    // test can request a stop at an exact point.
    std::function<void(std::size_t)> afterCall;

    // The returned encoder holds a pointer to this object, so the fake must stay alive and in
    // place while the search runs.
    JpegTrialEncoder fn()
    {
        return [this](const QImage& work, double quality) {
            trials.push_back({work.size(), quality});
            images.push_back(work);
            const QByteArray out(bytesFor(work.size(), quality), 'x');
            if (afterCall)
                afterCall(trials.size());
            return out;
        };
    }
};

// Adds noise to the first three bytes of each four-byte pixel and leaves the fourth alone. The sum
// is clamped as an int, so 250 + 20 becomes 255 instead of wrapping to 14.
QImage noisyPhoto(int w, int h)
{
    QImage img = gradientImage(w, h);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> n(-20, 20);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < 4 * w; ++x)
            if (x % 4 != 3)
                p[x] = uchar(std::clamp(int(p[x]) + n(rng), 0, 255));
    }
    return img;
}

} // namespace

// 100 bytes fit the budget at 0.38 and again at 0.96, so the top quality is taken at once without
// bisection.
TEST(TargetSize, FullSizeAtTopQualityTakesTwoEncodes)
{
    FakeEncoder fake{[](QSize, double) { return qsizetype(100); }};
    const TargetSizeResult r = encodeToTargetSize(gradientImage(400, 300), 1000, true, {}, fake.fn());
    EXPECT_EQ(r.appliedScale, 1.0);
    EXPECT_EQ(r.appliedQuality, 0.96);
    EXPECT_TRUE(r.metTarget);
    ASSERT_EQ(fake.trials.size(), 2u);
    EXPECT_EQ(fake.trials[0].quality, 0.38);
    EXPECT_EQ(fake.trials[1].quality, 0.96);
    EXPECT_EQ(fake.trials[1].size, QSize(400, 300));
}

// Answers of 50 bytes against a budget of 1 make every trial fail, which exposes the whole ladder.
// For 200 x 150 the floor scale is 96 / 150 = 0.64, so 0.65 still gives 130 x 97 and later steps
// repeat 128 x 96. An 80 x 60 image is already under the floor and keeps scale 1.0 rather than
// being enlarged.
TEST(TargetSize, LadderStopsAtTheFloorAndTriesLastResortOnlyAtTheEnd)
{
    struct Case {
        QSize image;
        std::vector<QSize> firstSteps; // expected trial sizes for the first ladder steps
        QSize floorSize;               // every later step
        double lastScale;
    };
    const std::vector<Case> cases = {
        {{200, 150}, {{200, 150}, {176, 132}, {152, 114}, {130, 97}}, {128, 96}, 0.64},
        {{80, 60}, {{80, 60}}, {80, 60}, 1.0},
    };
    for (const Case& c : cases) {
        FakeEncoder fake{[](QSize, double) { return qsizetype(50); }};
        const TargetSizeResult r = encodeToTargetSize(gradientImage(c.image.width(), c.image.height()), 1, false, {},
                                                      fake.fn());
        ASSERT_EQ(fake.trials.size(), 15u) << "14 steps at 0.38 and one at 0.2";
        for (std::size_t i = 0; i < 15; ++i) {
            const QSize expected = i < c.firstSteps.size() ? c.firstSteps[i] : c.floorSize;
            EXPECT_EQ(fake.trials[i].size, i == 14 ? c.floorSize : expected) << "trial " << i;
            EXPECT_EQ(fake.trials[i].quality, i == 14 ? 0.2 : 0.38) << "trial " << i;
        }
        EXPECT_FALSE(r.metTarget);
        EXPECT_EQ(r.appliedQuality, 0.2);
        EXPECT_DOUBLE_EQ(r.appliedScale, c.lastScale);
        EXPECT_EQ(r.data.size(), 50);
    }
}

// In floating point 147 · (96 / 147) falls just short of 96, and plain truncation would give 95.
// The unreachable budget drives the search to its last trial, which has the floor size.
TEST(TargetSize, ShorterSideNeverDropsBelowTheFloor)
{
    // Sizes for which n · (96 / n) comes out just under 96 in floating point.
    for (const QSize size : {QSize(147, 200), QSize(400, 173), QSize(188, 188), QSize(294, 300), QSize(1000, 307)}) {
        FakeEncoder fake{[](QSize, double) { return qsizetype(50); }};
        encodeToTargetSize(gradientImage(size.width(), size.height()), 1, false, {}, fake.fn());
        const QSize last = fake.trials.back().size;
        EXPECT_EQ(std::min(last.width(), last.height()), 96) << size.width() << "x" << size.height();
    }
}

// The fake fits once the width is at or below the limit. 301 x 201 at 0.55 is 165.55 x 110.55 and
// must be cut to 165 x 110; rounding would give a width of 166, which the fake refuses.
TEST(TargetSize, FirstFittingStepIsSearchedAndTruncated)
{
    struct Case {
        QSize image;
        int fitsUpToWidth;
        double scale;
        QSize work;
    };
    const std::vector<Case> cases = {
        {{1000, 800}, 300, 0.3, {300, 240}},
        {{301, 201}, 165, 0.55, {165, 110}},
    };
    for (const Case& c : cases) {
        const int limit = c.fitsUpToWidth;
        FakeEncoder fake{[limit](QSize s, double) { return qsizetype(s.width() <= limit ? 10 : 5000); }};
        const TargetSizeResult r =
            encodeToTargetSize(gradientImage(c.image.width(), c.image.height()), 100, false, {}, fake.fn());
        EXPECT_DOUBLE_EQ(r.appliedScale, c.scale);
        EXPECT_EQ(fake.trials.back().size, c.work);
        EXPECT_EQ(r.appliedQuality, 0.96);
        EXPECT_TRUE(r.metTarget);
    }
}

TEST(TargetSize, BisectsQualityEightTimes)
{
    // Bytes grow with quality: 1000 · q. A budget of 700 holds up to quality 0.70.
    FakeEncoder fake{[](QSize, double q) { return qsizetype(1000 * q); }};
    const TargetSizeResult r = encodeToTargetSize(gradientImage(64, 64), 700, false, {}, fake.fn());
    // One trial at 0.38, one at 0.96 and eight halvings: 0.67, 0.815, 0.7425, 0.70625, 0.688125,
    // 0.6971875, 0.70171875 and 0.699453125. The last is also the best that fits, at 699 bytes.
    ASSERT_EQ(fake.trials.size(), 10u);
    EXPECT_EQ(fake.trials[1].quality, 0.96);
    EXPECT_DOUBLE_EQ(fake.trials[2].quality, 0.67);
    EXPECT_TRUE(r.metTarget);
    EXPECT_LE(r.appliedQuality, 0.70);
    EXPECT_GT(r.appliedQuality, 0.69);
    EXPECT_EQ(r.data.size(), qsizetype(1000 * r.appliedQuality));

    // Fitting only at the last resort: the search starts from 0.2.
    FakeEncoder low{[](QSize, double q) { return qsizetype(q > 0.3 ? 9999 : 10); }};
    const TargetSizeResult r2 = encodeToTargetSize(gradientImage(1000, 800), 100, false, {}, low.fn());
    // Fourteen ladder steps at 0.38 fail and the fifteenth trial at 0.2 fits; then 0.96 fails and
    // eight halvings follow between 0.2 and 0.96.
    ASSERT_EQ(low.trials.size(), 15u + 1 + 8);
    EXPECT_EQ(low.trials[14].quality, 0.2);
    EXPECT_TRUE(r2.metTarget);
    EXPECT_GE(r2.appliedQuality, 0.2);
    EXPECT_LE(r2.appliedQuality, 0.3);
    EXPECT_DOUBLE_EQ(r2.appliedScale, 0.12); // the floor of an 800-px shorter side
}

TEST(TargetSize, WorkingImageIsWhiteBackedAndSharpenedOnlyWhenScaled)
{
    QImage img = noisyPhoto(300, 200);
    for (int x = 0; x < 300; ++x)
        img.setPixelColor(x, 0, QColor(0, 0, 0, 0)); // transparent top row
    std::vector<QImage> captured[2];
    for (bool sharpen : {false, true}) {
        // Refuses the full width of 300 and accepts 264, which is 0.88 of it, so the first logged
        // image is the full-size step and the second is the first scaled one.
        FakeEncoder fake{[](QSize s, double) { return qsizetype(s.width() <= 264 ? 1 : 5000); }};
        encodeToTargetSize(img, 100, sharpen, {}, fake.fn());
        captured[sharpen] = fake.images;
    }
    ASSERT_GE(captured[0].size(), 2u);
    // JPEG has no alpha channel, so the transparent row must already be opaque white when it
    // reaches the trial encoder.
    EXPECT_EQ(captured[0][0].pixel(10, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(captured[0][0], captured[1][0]) << "the full-size step is never sharpened";
    EXPECT_EQ(captured[0][1].size(), QSize(264, 176));
    EXPECT_NE(captured[0][1], captured[1][1]) << "a scaled step is sharpened";
}

TEST(TargetSize, CancellationStopsAtTheNextCheck)
{
    struct Case {
        const char* name;
        qint64 target;
        std::size_t stopAfterCall; // 0: before the start
        std::size_t expectedCalls;
    };
    // With a target of 1 the first trial fails and the check before the next step throws. With 500
    // the first trial fits at 380 bytes, so the 0.96 trial still runs and the stop is seen before
    // the first halving. A stop after call 4 is seen before the third halving.
    const std::vector<Case> cases = {
        {"before the first step", 1000, 0, 0},
        {"during the ladder", 1, 1, 1},
        {"the top-quality trial has no check before it", 500, 1, 2},
        {"during the bisection", 500, 4, 4},
    };
    for (const Case& c : cases) {
        std::stop_source source;
        if (c.stopAfterCall == 0)
            source.request_stop();
        FakeEncoder fake{[](QSize, double q) { return qsizetype(1000 * q); }};
        fake.afterCall = [&](std::size_t n) {
            if (n == c.stopAfterCall)
                source.request_stop();
        };
        EXPECT_THROW(encodeToTargetSize(gradientImage(64, 64), c.target, false, source.get_token(), fake.fn()),
                     CancellationError)
            << c.name;
        EXPECT_EQ(fake.trials.size(), c.expectedCalls) << c.name;
    }
}

TEST(TargetSize, RealJpegFitsTheBudget)
{
    const QImage photo = noisyPhoto(1000, 800);
    for (qint64 target : {qint64(40 * 1024), qint64(1)}) {
        // No JPEG can meet the 1-byte target, yet the result must still decode and report
        // metTarget as false.
        const TargetSizeResult r = encodeToTargetSize(photo, target, true);
        const QImage decoded = QImage::fromData(r.data, "JPEG");
        ASSERT_FALSE(decoded.isNull());
        // The small addition keeps a product that lands just under a whole number from losing a
        // pixel to truncation.
        EXPECT_EQ(decoded.size(), QSize(int(1000 * r.appliedScale + 1e-9), int(800 * r.appliedScale + 1e-9)));
        EXPECT_EQ(r.metTarget, r.data.size() <= target);
        EXPECT_EQ(decodeLoadedImage(r.data).metadataReport, ImageMetadataReport::empty());
    }
}

TEST(TargetSize, StepsTooWideForJpegArePassedOver)
{
    // 70 000 px cannot be a JPEG; the ladder goes on to the first step that can (0.88).
    QImage wide(70000, 200, canonicalFormat);
    wide.fill(QColor(90, 140, 200));
    const TargetSizeResult r = encodeToTargetSize(wide, 1 << 20, false);
    EXPECT_TRUE(r.metTarget);
    EXPECT_DOUBLE_EQ(r.appliedScale, 0.88);
    EXPECT_EQ(QImage::fromData(r.data, "JPEG").width(), 61600);

    // Plain JPEG names the limit; PNG has none.
    try {
        encodeWithoutMetadata(wide, ExportFormat::jpeg(0.8), 1);
        ADD_FAILURE() << "no error";
    } catch (const ImageFailure& e) {
        EXPECT_EQ(e.code(), PardellaImageError::exceedsJpegLimit);
        EXPECT_TRUE(e.message().contains(QStringLiteral("65500"))) << e.what();
    }
    EXPECT_EQ(QImage::fromData(encodeWithoutMetadata(wide, ExportFormat::png(), 1), "PNG").size(), wide.size());
}
