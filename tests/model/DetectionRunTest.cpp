// Detection runs and the re-application of their result after category and keyword changes.
#include "ModelFakes.h"

namespace pardella::testing {
namespace {

const QRectF phoneRect(0.5, 0.5, 0.2, 0.1);
const QRectF emailRect(0.5, 0.7, 0.2, 0.1);

class DetectionTest : public ModelTest {
protected:
    // Runs a whole detection to its end. The tests rely on the order of this list: with no manual
    // regions, the phone is at index 0 and the email at index 1.
    void detectPhoneAndEmail()
    {
        detectSettled({FakeRecognizer::autoRegion(SensitiveCategory::phone, phoneRect),
                       FakeRecognizer::autoRegion(SensitiveCategory::email, emailRect)});
    }
    // Changes one category by reading the current set and writing it back whole, so the other
    // categories keep their state.
    void setCategory(SensitiveCategory c, bool on)
    {
        CategorySet set = model->enabledCategories();
        if (on)
            set.insert(c);
        else
            set.erase(c);
        model->setEnabledCategories(set);
    }
};

TEST_F(DetectionTest, RunFillsRegionsFromTheFullImage)
{
    // 2400 × 1200 is above the preview limit of 1600, so the size the recognizer records below
    // tells the full image from the preview.
    loadSettled(2400, 1200);
    model->setInspectorPage(InspectorPage::watermark);
    model->addManualRegion(QRectF(0.1, 0.1, 0.1, 0.1));
    // Finishes the render started by the manual region; otherwise the count of one job below would
    // not be the detection alone.
    scheduler->drain();
    recognizer->nextSnapshot.nonText = {FakeRecognizer::autoRegion(SensitiveCategory::phone, phoneRect),
                                        FakeRecognizer::autoRegion(SensitiveCategory::face, emailRect)};
    model->runDetection();
    EXPECT_TRUE(model->isDetecting());
    EXPECT_EQ(model->inspectorPage(), InspectorPage::privacy);
    ASSERT_EQ(scheduler->jobs.size(), 1u);
    // Runs just this job instead of draining, so the render that follows from the new regions is
    // still waiting when renderPending() is checked.
    scheduler->runJob();

    EXPECT_EQ(recognizer->lastImageSize, QSize(2400, 1200));
    EXPECT_FALSE(model->isDetecting());
    ASSERT_EQ(model->regions().size(), 2u) << "faces are off by default";
    EXPECT_TRUE(model->regions()[0].source.isManual());
    EXPECT_TRUE(sameRect(model->regions()[1].normalizedRect, phoneRect));
    // The count covers detected regions that were let through: the manual region and the filtered
    // face are both left out, which gives 1.
    EXPECT_EQ(banner(), QStringLiteral("离线识别完成：发现 1 处敏感信息。"));
    EXPECT_TRUE(model->renderPending());
}

TEST_F(DetectionTest, ReapplicationKeepsEditsByKeyAndNeverBringsBackDeletions)
{
    loadSettled();
    detectPhoneAndEmail();
    ASSERT_EQ(model->regions().size(), 2u);
    // Taken by value, because the list is rebuilt several times below and the id must outlive
    // that.
    const RedactionRegion phone = model->regions()[0];

    // The user moves and disables the phone region, then switches its category off and on.
    model->updateRegionRect(phone.id, QRectF(0.4, 0.4, 0.3, 0.1));
    model->toggleRegion(phone.id);
    setCategory(SensitiveCategory::phone, false);
    ASSERT_EQ(model->regions().size(), 1u);
    setCategory(SensitiveCategory::phone, true);
    ASSERT_EQ(model->regions().size(), 2u);
    // The phone returns to its old place ahead of the email rather than at the end of the list.
    EXPECT_EQ(model->regions()[0].id, phone.id) << "same identity";
    const QRectF moved = model->regions()[0].normalizedRect;
    EXPECT_DOUBLE_EQ(moved.x(), 0.4);
    EXPECT_DOUBLE_EQ(moved.width(), 0.3);
    EXPECT_FALSE(model->regions()[0].isEnabled);

    // A keyword adds a region and keeps the disabled one disabled; the list was saved first.
    model->setCustomKeywords({QStringLiteral("张三")});
    EXPECT_EQ(preferences->lists[customKeywordsKey], QStringList{QStringLiteral("张三")});
    ASSERT_EQ(model->regions().size(), 3u);
    EXPECT_FALSE(model->regions()[0].isEnabled);
    EXPECT_EQ(model->regions()[2].source.preview, QStringLiteral("张三"));

    // A deleted region stays gone through every change...
    const QUuid email = model->regions()[1].id;
    model->removeRegion(email);
    // Deletions are remembered under the detection key, here "r1" for the second detected region,
    // and not under the region's QUuid.
    EXPECT_TRUE(model->removedDetectionKeys().contains(QStringLiteral("r1")));
    setCategory(SensitiveCategory::email, false);
    setCategory(SensitiveCategory::email, true);
    model->setCustomKeywords({});
    // Of the three regions, the email was deleted and the keyword region left with its keyword, so
    // just the phone is left.
    ASSERT_EQ(model->regions().size(), 1u);
    EXPECT_EQ(model->regions()[0].id, phone.id);

    // ... until a new run forgets the user's edits.
    detectPhoneAndEmail();
    ASSERT_EQ(model->regions().size(), 2u);
    EXPECT_TRUE(model->regions()[0].isEnabled);
    EXPECT_TRUE(model->removedDetectionKeys().isEmpty());
    EXPECT_EQ(banner(), QStringLiteral("离线识别完成：发现 2 处敏感信息。"));
}

TEST_F(DetectionTest, ManualRegionsMoveAheadOnReapplication)
{
    loadSettled();
    detectPhoneAndEmail();
    model->addManualRegion(QRectF(0.1, 0.1, 0.1, 0.1));
    model->addManualRegion(QRectF(0.2, 0.1, 0.1, 0.1));
    ASSERT_TRUE(model->regions()[2].source.isManual());
    // Both manual regions were drawn after the run and so start behind the detected ones, at 2 and
    // 3.
    const QUuid first = model->regions()[2].id, second = model->regions()[3].id;
    // No ipv4 region was detected, so this removes nothing and merely triggers the re-application
    // that puts manual regions first, in the order they were drawn.
    setCategory(SensitiveCategory::ipv4, false);
    ASSERT_EQ(model->regions().size(), 4u);
    EXPECT_EQ(model->regions()[0].id, first);
    EXPECT_EQ(model->regions()[1].id, second);
    EXPECT_TRUE(model->regions()[2].source.isAuto());
}

TEST_F(DetectionTest, WithoutSnapshotChangesOnlyStoreThemselves)
{
    loadSettled();
    model->addManualRegion(QRectF(0.1, 0.1, 0.1, 0.1));
    scheduler->drain();
    // Connected after the manual region was added and rendered, so its write is not counted and a
    // pending render could come only from the two changes below.
    SignalCounter writes(model.get(), &PardellaViewModel::regionsChanged);
    setCategory(SensitiveCategory::amount, true);
    model->setCustomKeywords({QStringLiteral("a")});
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(recognizer->candidateCalls, 0);
    EXPECT_FALSE(model->renderPending());
}

TEST_F(DetectionTest, RunWithoutImage)
{
    // Starts on another page to show that the switch to the privacy page happens even when there
    // is nothing to detect.
    model->setInspectorPage(InspectorPage::watermark);
    model->runDetection();
    EXPECT_EQ(banner(), QStringLiteral("请先打开一张图片。"));
    EXPECT_EQ(model->inspectorPage(), InspectorPage::privacy);
    EXPECT_FALSE(model->isDetecting());
    EXPECT_TRUE(scheduler->jobs.empty());
}

TEST_F(DetectionTest, OnlyTheNewestRunIsApplied)
{
    loadSettled();
    recognizer->nextSnapshot.nonText = {FakeRecognizer::autoRegion(SensitiveCategory::phone, phoneRect)};
    model->runDetection();
    // The recognition happens here, but its result is held back in the returned callback. Later
    // changes to nextSnapshot therefore reach only the second run.
    auto firstDone = scheduler->startJob(); // recognised with one region
    recognizer->nextSnapshot.nonText = {FakeRecognizer::autoRegion(SensitiveCategory::phone, phoneRect),
                                        FakeRecognizer::autoRegion(SensitiveCategory::email, emailRect)};
    model->runDetection();
    // Delivers the older result while the newer run is still waiting. It must not touch the
    // regions, the banner or the detecting flag.
    firstDone();
    EXPECT_TRUE(model->isDetecting()) << "the second run still owns the flag";
    EXPECT_TRUE(model->regions().empty());
    EXPECT_FALSE(banner().startsWith(QStringLiteral("离线识别")));
    scheduler->drain();
    EXPECT_FALSE(model->isDetecting());
    EXPECT_EQ(model->regions().size(), 2u);
}

TEST_F(DetectionTest, FailuresAndTheirBanners)
{
    loadSettled();
    detectPhoneAndEmail();
    const auto before = model->regions();

    // The recognition pass fails: banner, nothing else changes.
    recognizer->snapshotError = QStringLiteral("文字识别不可用。");
    model->runDetection();
    scheduler->drain();
    EXPECT_EQ(banner(), QStringLiteral("离线识别失败：文字识别不可用。"));
    EXPECT_FALSE(model->isDetecting());
    EXPECT_EQ(model->regions(), before);

    // It fails after another image was opened: silent.
    model->runDetection();
    // Loads without draining, so the failing detection is still queued when the image changes. The
    // load banner must survive its late error.
    load();
    scheduler->drain();
    EXPECT_EQ(banner(), QStringLiteral("已载入 400 × 300 图片。"));
    EXPECT_FALSE(model->isDetecting());

    // The candidate step fails inside a successful run: its banner stays up.
    recognizer->snapshotError.reset();
    recognizer->candidateError = QStringLiteral("无法定位文字。");
    model->runDetection();
    scheduler->drain();
    EXPECT_EQ(banner(), QStringLiteral("无法更新识别结果：无法定位文字。"));
    EXPECT_FALSE(model->isDetecting());
    // The regions were already cleared by loading the new image, and the failed candidate step
    // adds none.
    EXPECT_TRUE(model->regions().empty());

    // And on a category change.
    model->setStatusBanner(std::nullopt);
    setCategory(SensitiveCategory::phone, false);
    EXPECT_EQ(banner(), QStringLiteral("无法更新识别结果：无法定位文字。"));
}

} // namespace
} // namespace pardella::testing
