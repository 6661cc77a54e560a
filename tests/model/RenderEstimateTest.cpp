// The preview render, the export-size estimate behind it and the synchronous forms used by
// scripted runs.
#include "ModelFakes.h"

namespace pardella::testing {
namespace {

using namespace std::chrono_literals;
using Priority = Scheduler::Priority;

// Follows one edit through the model: it queues a userInitiated preview render, the finished
// render starts a 220 ms pause, and the pause ends in a utility job that renders at full size,
// encodes and caches the payload. Newer edits cancel older work through its stop token, and
// results that still arrive late have to be ignored. The tests step through this by hand with the
// manual scheduler. The last one covers renderNow, renderFullImage and exportDataNow, which give
// their result without waiting for queued jobs.
TEST_F(ModelTest, EditRenderThenEstimateAfterThePause)
{
    loadSettled(2400, 1200);
    imaging->renderSizes.clear();
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    EXPECT_TRUE(model->isRendering());
    EXPECT_TRUE(model->isCalculatingSize());
    ASSERT_EQ(scheduler->count(Priority::userInitiated), 1u);

    scheduler->runJob(); // the preview render
    EXPECT_FALSE(model->isRendering());
    EXPECT_FALSE(model->renderPending());
    // The preview is reduced to two thirds here, 2400 to 1600 and 1200 to 800, so it cannot serve
    // as the export image.
    EXPECT_EQ(model->renderedImage().size(), QSize(1600, 800));
    EXPECT_TRUE(scheduler->jobs.empty()) << "the estimate pauses first";
    EXPECT_TRUE(model->isCalculatingSize());

    scheduler->advance(220ms);
    ASSERT_EQ(scheduler->count(Priority::utility), 1u);
    scheduler->runJob();
    EXPECT_EQ(imaging->renderSizes.back(), QSize(2400, 1200)) << "the estimate renders the full image";
    ASSERT_TRUE(model->cachedExportPayload());
    // The size shown is the length of the cached payload itself, so it is exact and not a guess.
    EXPECT_EQ(model->exactExportBytes(), model->cachedExportPayload()->size());
    EXPECT_FALSE(model->targetAppliedScale());
    EXPECT_FALSE(model->isCalculatingSize());
    EXPECT_FALSE(model->statusBanner()->startsWith(QStringLiteral("计算")));
}

TEST_F(ModelTest, QualityChangesWithinThePauseEncodeOnceWithTheLastValue)
{
    loadSettled();
    model->setExportFormatChoice(ExportFormatChoice::jpeg);
    // Lets the estimate caused by the format change finish, so that only encodes caused by the
    // quality changes are counted.
    scheduler->drain();
    imaging->encodes.clear();
    for (double q : {0.5, 0.6, 0.7}) {
        model->setJpegQuality(q);
        // The writes come at 0, 60 and 120 ms and the loop ends at 180, so no 220 ms pause can run
        // out before the last value is set. The scheduler cannot withdraw a timer, so any outdated
        // one still fires during the drain and must not encode.
        scheduler->advance(60ms);
    }
    scheduler->drain();
    ASSERT_EQ(imaging->encodes.size(), 1u);
    EXPECT_TRUE(imaging->encodes[0].first.isJPEG());
    EXPECT_EQ(imaging->encodes[0].first.quality, 0.7);
}

TEST_F(ModelTest, EstimateWaitsForAPendingRender)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2)); // render pending
    // With a render pending, the format change may start neither a job nor a timer. The pause
    // begins when the render is done, and the estimate then uses the format chosen in the
    // meantime.
    model->setExportFormatChoice(ExportFormatChoice::jpeg);
    EXPECT_TRUE(model->isCalculatingSize());
    EXPECT_EQ(scheduler->count(Priority::utility), 0u);
    EXPECT_TRUE(scheduler->timers.empty());
    scheduler->runJob();
    scheduler->advance(220ms);
    ASSERT_EQ(scheduler->count(Priority::utility), 1u);
    scheduler->runJob();
    ASSERT_FALSE(imaging->encodes.empty());
    EXPECT_TRUE(imaging->encodes.back().first.isJPEG());
}

TEST_F(ModelTest, LateResultsAreDropped)
{
    loadSettled();
    // A render that finishes after a newer request changes nothing.
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    // The background half runs to its end before the next edit, so cancellation comes too late to
    // stop it. Only the delivery step can discard the result.
    auto lateRender = scheduler->startJob();
    model->addManualRegion(QRectF(0.5, 0.1, 0.2, 0.2));
    const QImage shown = model->renderedImage();
    lateRender();
    // Equal cache keys mean the model still holds the same image data, so the late result was not
    // put in its place.
    EXPECT_EQ(model->renderedImage().cacheKey(), shown.cacheKey());
    EXPECT_TRUE(model->isRendering());
    EXPECT_TRUE(model->renderPending());
    ASSERT_FALSE(imaging->renderTokens.empty());
    // A default-constructed token could never be stopped, so this shows that the model passed one
    // tied to a real stop source.
    EXPECT_TRUE(imaging->renderTokens.back().stop_possible());

    // The cancelled render's token is what its renderer saw.
    model->addManualRegion(QRectF(0.1, 0.5, 0.2, 0.2));
    // The first render was taken out by startJob, so the second is now at the front. It was
    // cancelled before it began, and its renderer sees the stop request at once.
    scheduler->runJob(0); // the cancelled one
    EXPECT_TRUE(imaging->renderTokens.back().stop_requested());
    scheduler->drain();

    // An estimate that finishes after the user moved a region is dropped.
    model->setExportScale(ExportScale::small);
    scheduler->advance(220ms);
    auto lateEstimate = scheduler->startJob();
    // Moving the region makes the finished estimate stale, because it was encoded from the old
    // rectangle.
    model->updateRegionRect(model->regions()[0].id, QRectF(0.2, 0.2, 0.2, 0.2));
    lateEstimate();
    EXPECT_FALSE(model->cachedExportPayload());
    EXPECT_FALSE(model->exactExportBytes());
    // The size still counts as being calculated, since a new estimate is due once the pending
    // render is done.
    EXPECT_TRUE(model->isCalculatingSize());
    scheduler->drain();
    EXPECT_TRUE(model->exactExportBytes());
    EXPECT_FALSE(model->isCalculatingSize());
}

TEST_F(ModelTest, CancellationReachesTheBackgroundWork)
{
    loadSettled();
    model->setLimitExportSize(true); // no pause
    // The job is there without moving the clock, unlike the estimates that wait 220 ms.
    ASSERT_EQ(scheduler->count(Priority::utility), 1u);
    model->setEnhanceDocumentText(false); // cancels the first estimate
    // This is the cancelled estimate. Once it has run, the replacement moves to the front, so the
    // second runJob(0) is a different job.
    scheduler->runJob(0);
    EXPECT_TRUE(imaging->renderTokens.back().stop_requested());
    // Cancellation reaches the model as an exception too, but it must not be reported as a failed
    // estimate.
    EXPECT_FALSE(model->statusBanner()->startsWith(QStringLiteral("计算导出体积失败")));
    scheduler->runJob(0);
    // Two estimates ran but only one reached the encoder: the first stopped in its render step.
    EXPECT_EQ(imaging->targetCalls, 1);
    EXPECT_FALSE(imaging->lastSharpen);
    EXPECT_TRUE(model->exactExportBytes());
}

TEST_F(ModelTest, NoImageMeansNoWork)
{
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    EXPECT_FALSE(model->isRendering());
    EXPECT_FALSE(model->renderPending());
    EXPECT_FALSE(model->isCalculatingSize());
    EXPECT_TRUE(model->renderedImage().isNull());
    model->setExportFormatChoice(ExportFormatChoice::jpeg);
    EXPECT_FALSE(model->isCalculatingSize());
    EXPECT_TRUE(scheduler->jobs.empty());
    EXPECT_TRUE(scheduler->timers.empty());
}

TEST_F(ModelTest, RenderAndEstimateFailuresShowBanners)
{
    loadSettled();
    imaging->renderError = RedactionRenderError::imageCreationFailed;
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    scheduler->drain();
    EXPECT_EQ(banner(), QStringLiteral("打码渲染失败：") + RenderFailure(RedactionRenderError::imageCreationFailed).message());
    // A failed render must not leave the earlier preview on screen, because that one lacks the
    // newest region.
    EXPECT_TRUE(model->renderedImage().isNull());
    EXPECT_FALSE(model->isRendering());
    EXPECT_FALSE(model->renderPending());
    EXPECT_FALSE(model->cachedExportPayload());

    // The render has to succeed this time, otherwise the estimate would never reach the encoder
    // and its error.
    imaging->renderError.reset();
    imaging->encodeError = PardellaImageError::destinationFailed;
    model->setSelectedStyle(RedactionStyle::pixelate);
    scheduler->drain();
    EXPECT_EQ(banner(),
              QStringLiteral("计算导出体积失败：") + ImageFailure(PardellaImageError::destinationFailed).message());
    EXPECT_FALSE(model->isCalculatingSize());
    EXPECT_FALSE(model->exactExportBytes());
}

TEST_F(ModelTest, TargetSizeEstimateKeepsAnOversizedResultSilently)
{
    loadSettled();
    model->setTargetKB(30);
    // 40 KiB against a budget of 30 KiB makes the fake report a missed target. The estimate still
    // shows the size, scale and quality, and the banner from loading stays.
    imaging->targetResultSize = 40 * 1024;
    model->setLimitExportSize(true);
    scheduler->drain();
    EXPECT_EQ(imaging->lastBudget, 30 * 1024);
    EXPECT_TRUE(imaging->lastSharpen);
    EXPECT_EQ(model->exactExportBytes(), 40 * 1024);
    EXPECT_EQ(model->targetAppliedScale(), 0.8);
    EXPECT_EQ(model->targetAppliedQuality(), 0.6);
    EXPECT_EQ(banner(), QStringLiteral("已载入 400 × 300 图片。"));
}

TEST_F(ModelTest, SynchronousForms)
{
    // Nothing to render or encode yet.
    EXPECT_FALSE(model->renderFullImage());
    model->exportDataNow();
    EXPECT_FALSE(model->cachedExportPayload());

    // The work from loading and from the new region stays queued, so renderNow has something to
    // replace.
    load(2400, 1200);
    model->addManualRegion(QRectF(0.1, 0.1, 0.2, 0.2));
    model->renderNow();
    // renderNow keeps the full 2400 × 1200 pixels, while a scheduled preview of the same image
    // comes out at 1600 × 800.
    EXPECT_EQ(model->renderedImage().size(), QSize(2400, 1200));
    EXPECT_FALSE(model->renderPending());
    EXPECT_FALSE(model->isRendering());
    scheduler->drain(); // the replaced render is dropped
    EXPECT_EQ(model->renderedImage().size(), QSize(2400, 1200));

    model->renderNow();
    // The new scale asks for an estimate in the background, which the synchronous export on the
    // next line overtakes.
    model->setExportScale(ExportScale::small);
    model->exportDataNow();
    ASSERT_TRUE(model->cachedExportPayload());
    EXPECT_EQ(QImage::fromData(*model->cachedExportPayload()).size(), QSize(1200, 600));
    scheduler->drain(); // the cancelled estimate must not clear it
    EXPECT_TRUE(model->cachedExportPayload());

    model->setLimitExportSize(true);
    scheduler->drain();
    // 300 KiB exceeds the default target of 200 KB. It is set after the drain, so the synchronous
    // export is the first to meet the oversized result.
    imaging->targetResultSize = 300 * 1024;
    // EXPECT_THROW checks the type alone, so the inner handler checks the error code and rethrows
    // for the outer check.
    EXPECT_THROW(
        {
            try {
                model->exportDataNow();
            } catch (const PardellaViewModel::ExportFailure& e) {
                EXPECT_EQ(e.code(), PardellaViewModel::ExportError::targetNotMet);
                throw;
            }
        },
        PardellaViewModel::ExportFailure);

    recognizer->nextSnapshot = {};
    // The queue is deliberately not drained, so detection is still running when both synchronous
    // renders are asked for, and both have to refuse.
    model->runDetection();
    EXPECT_THROW(model->renderNow(), PardellaViewModel::ExportFailure);
    EXPECT_THROW(model->renderFullImage(), PardellaViewModel::ExportFailure);
}

} // namespace
} // namespace pardella::testing
