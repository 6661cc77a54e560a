// Stand-ins for the editor model's services: a scheduler driven by hand (jobs and timers run
// when and in the order a test says), a scripted recogniser, a recording imaging service,
// in-memory preferences and a scripted desktop.
#pragma once

#include "model/PardellaViewModel.h"
#include "model/Services.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace pardella::testing {

// Replaces the model's services with hand-driven ones and supplies the fixture that wires them to
// a PardellaViewModel. Work the model submits sits in the scheduler's queues until a test runs it,
// so each state between request and result can be inspected on a single thread. The recogniser,
// imaging and desktop fakes answer from public fields that a test sets before the call, and they
// record calls before any scripted error is thrown. The fixture shares the fakes with the model by
// shared_ptr, so their contents and counters carry over when a test builds a second model.
class ManualScheduler final : public Scheduler {
public:
    // The two halves are kept apart so that a test can change the model after the work has run but
    // before its result is delivered.
    struct Job {
        Priority priority;
        std::function<void()> work;
        std::function<void()> done;
    };

    void run(Priority priority, std::function<void()> work, std::function<void()> done) override
    {
        // Nothing runs here. The model's call returns with the job still queued, which is what
        // lets a test see the pending state.
        jobs.push_back({priority, std::move(work), std::move(done)});
    }
    void after(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        // The due time is absolute on the hand-driven clock: a 220 ms delay requested at 60 ms
        // falls due at 280 ms.
        timers.push_back({now + delay, std::move(fire)});
    }

    // Runs the background part and then the main-thread part of job `i`.
    void runJob(size_t i = 0)
    {
        // A bad index records a failure and leaves this function only; the calling test carries
        // on.
        ASSERT_LT(i, jobs.size());
        // The job leaves the queue before it runs, because either half may queue more work and
        // that would invalidate a reference into the deque.
        Job job = std::move(jobs[i]);
        jobs.erase(jobs.begin() + std::ptrdiff_t(i));
        job.work();
        job.done();
    }
    // Runs only the background part of job `i`; the returned function delivers its result.
    std::function<void()> startJob(size_t i = 0)
    {
        // A bad index throws std::out_of_range here. ASSERT macros return without a value, so they
        // cannot be used in a function that returns one.
        Job job = std::move(jobs.at(i));
        jobs.erase(jobs.begin() + std::ptrdiff_t(i));
        job.work();
        return job.done;
    }
    // Moves the clock on and fires the timers that fall due, in order.
    void advance(std::chrono::milliseconds step)
    {
        const auto until = now + step;
        // The earliest timer is looked up afresh on each pass because a callback may add timers,
        // and a new one that falls due within this step fires in the same call.
        for (;;) {
            // Of several timers with the same due time, min_element picks the first, so they fire
            // in the order they were added.
            auto next = std::min_element(timers.begin(), timers.end(),
                                         [](const Timer& a, const Timer& b) { return a.due < b.due; });
            // The end of the step is inclusive. With a timer due at 220, advancing by 219 fires
            // nothing and a further 1 fires it.
            if (next == timers.end() || next->due > until)
                break;
            // The clock stands at the due time while the callback runs, so a delay requested there
            // counts from that moment. With a timer due at 100 and a step of 500, a callback
            // asking for 200 more gets a timer due at 300.
            now = next->due;
            // The callback is moved out and its entry erased before the call, since a push into
            // the vector during the call could invalidate the iterator.
            auto fire = std::move(next->fire);
            timers.erase(next);
            fire();
        }
        // The clock ends on the full step even if no timer was due, so small steps add up exactly.
        now = until;
    }
    // Runs everything, timers included, until nothing is left.
    void drain()
    {
        // Queued jobs go first and the clock moves only when none are left, so a far-off timer
        // simply takes several passes. The cap turns a model that keeps scheduling new work into a
        // test failure instead of an endless loop.
        for (int guard = 0; guard < 10000; ++guard) {
            if (!jobs.empty())
                runJob(0);
            else if (!timers.empty())
                advance(std::chrono::milliseconds(1000));
            else
                return;
        }
        FAIL() << "work never settles";
    }
    // Counts jobs still waiting in the queue. Timers carry no priority and are not included, nor
    // is a job already taken by startJob.
    size_t count(Priority p) const
    {
        return size_t(std::count_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.priority == p; }));
    }

    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> fire;
    };
    std::deque<Job> jobs;
    std::vector<Timer> timers;
    std::chrono::milliseconds now{0};
};

// Regions of the snapshot's non-text list become candidates when their category is on (keys
// "r0", "r1", ... with a fresh id on every call, like text candidates); every custom keyword
// adds one candidate keyed "kw:<word>".
class FakeRecognizer final : public Recognizer {
public:
    DetectionSnapshot makeSnapshot(const QImage& image) override
    {
        // Counted before the scripted error is thrown, so failed attempts show up in the count as
        // well.
        ++snapshotCalls;
        lastImageSize = image.size();
        if (snapshotError)
            throw DetectionError(*snapshotError);
        return nextSnapshot;
    }
    std::vector<DetectionCandidate> makeCandidates(const DetectionOptions& options,
                                                   const DetectionSnapshot& snapshot) override
    {
        ++candidateCalls;
        if (candidateError)
            throw DetectionError(*candidateError);
        std::vector<DetectionCandidate> out;
        // The key uses the position in the snapshot, not in the output. If the category of region
        // 0 is off, region 1 is still keyed "r1", so keys stay stable while categories are
        // switched.
        for (size_t i = 0; i < snapshot.nonText.size(); ++i) {
            RedactionRegion region = snapshot.nonText[i];
            if (!options.enabledCategories.count(region.source.category))
                continue;
            // The snapshot's own id is replaced, so a caller that wants to recognise a region
            // across two calls has to go by its key.
            region.id = QUuid::createUuid();
            out.push_back({QStringLiteral("r%1").arg(i), region});
        }
        // Keywords depend neither on the enabled categories nor on the snapshot. They all share
        // one rectangle and differ by key, id and word; the same word listed twice gives the same
        // key twice.
        for (const QString& word : options.customKeywords)
            out.push_back({QStringLiteral("kw:") + word,
                           RedactionRegion{QUuid::createUuid(), QRectF(0.1, 0.9, 0.2, 0.05),
                                           RedactionSource::makeAuto(SensitiveCategory::customKeyword, word), true}});
        return out;
    }

    static RedactionRegion autoRegion(SensitiveCategory category, QRectF rect)
    {
        return RedactionRegion{QUuid::createUuid(), rect, RedactionSource::makeAuto(category, QStringLiteral("x")), true};
    }

    DetectionSnapshot nextSnapshot;
    // Both scripted errors stay set until the test resets them, so every call in between throws.
    std::optional<QString> snapshotError;
    std::optional<QString> candidateError;
    int snapshotCalls = 0;
    int candidateCalls = 0;
    QSize lastImageSize;
};

// Decodes and encodes with QImage, "renders" by filling the enabled regions black, and
// records what it was asked.
class FakeImaging final : public ImagingService {
public:
    LoadedImage decode(const QByteArray& bytes) override
    {
        QImage image = QImage::fromData(bytes);
        if (image.isNull())
            throw ImageFailure(PardellaImageError::invalidImage);
        // The report comes from nextReport, whatever metadata the bytes really carry.
        return LoadedImage{image.convertToFormat(canonicalFormat), 1, nextReport, bytes.size()};
    }
    QImage render(const QImage& image, const std::vector<RedactionRegion>& regions, RedactionStyle,
                  const WatermarkConfig&, std::stop_token stop) override
    {
        // The call, size and token are recorded before the stop check, so a cancelled render can
        // still be examined afterwards.
        ++renderCalls;
        renderSizes.push_back(image.size());
        // A copied stop_token shares its state with the source, so a recorded token also shows a
        // stop requested after this call has returned.
        renderTokens.push_back(stop);
        // Cancellation is tested ahead of renderError and so wins when both apply.
        if (stop.stop_requested())
            throw CancellationError();
        if (renderError)
            throw RenderFailure(*renderError);
        QImage out = image.copy();
        QPainter p(&out);
        for (const auto& r : regions)
            if (r.isEnabled)
                p.fillRect(QRectF(r.normalizedRect.x() * out.width(), r.normalizedRect.y() * out.height(),
                                  r.normalizedRect.width() * out.width(), r.normalizedRect.height() * out.height()),
                           Qt::black);
        return out;
    }
    QByteArray encode(const QImage& image, const ExportFormat& format, double scale) override
    {
        ++encodeCalls;
        encodes.push_back({format, scale});
        if (encodeError)
            throw ImageFailure(*encodeError);
        // Each side is scaled and rounded by itself, so 2400 × 1200 at 0.5 becomes 1200 × 600. At
        // 1.0 the image is passed on without resampling.
        const QImage scaled = scale == 1.0 ? image
                                           : image.scaled(qRound(image.width() * scale), qRound(image.height() * scale));
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        // Quality is a fraction in the model and 0 to 100 in Qt, so 0.88 becomes 88; -1 asks Qt
        // for its default.
        scaled.save(&buffer, format.isPNG() ? "PNG" : "JPEG", format.isPNG() ? -1 : qRound(format.quality * 100));
        return out;
    }
    // Ignores the image and returns targetResultSize filler bytes with a fixed scale of 0.8 and
    // quality of 0.6. Only the last field depends on the budget: 40 KiB against a budget of 30 KiB
    // reports the target as missed. encodeError has no effect here.
    TargetSizeResult encodeToTarget(const QImage&, qint64 targetBytes, bool sharpen, std::stop_token stop) override
    {
        ++targetCalls;
        lastBudget = targetBytes;
        lastSharpen = sharpen;
        if (stop.stop_requested())
            throw CancellationError();
        QByteArray data(targetResultSize, 'j');
        return TargetSizeResult{data, 0.8, 0.6, data.size() <= targetBytes};
    }

    ImageMetadataReport nextReport;
    std::optional<RedactionRenderError> renderError;
    std::optional<PardellaImageError> encodeError;
    int targetResultSize = 1000;
    int renderCalls = 0;
    int encodeCalls = 0;
    int targetCalls = 0;
    qint64 lastBudget = 0;
    bool lastSharpen = false;
    std::vector<QSize> renderSizes;
    std::vector<std::pair<ExportFormat, double>> encodes;
    std::vector<std::stop_token> renderTokens;
};

// Byte values and string lists live in separate maps, so one key can hold both kinds at once and
// remove() clears both. The values last as long as the store, which lets a rebuilt model read what
// an earlier one wrote.
class MemoryPreferences final : public PreferenceStore {
public:
    std::optional<QByteArray> readBytes(const QString& key) override
    {
        auto it = bytes.find(key);
        return it == bytes.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<QStringList> readStringList(const QString& key) override
    {
        auto it = lists.find(key);
        return it == lists.end() ? std::nullopt : std::optional(it->second);
    }
    bool writeBytes(const QString& key, const QByteArray& value) override
    {
        bytes[key] = value;
        return true;
    }
    bool writeStringList(const QString& key, const QStringList& value) override
    {
        lists[key] = value;
        return true;
    }
    bool remove(const QString& key) override
    {
        bytes.erase(key);
        lists.erase(key);
        return true;
    }

    std::map<QString, QByteArray> bytes;
    std::map<QString, QStringList> lists;
};

// An answer left unset comes back as nullopt, meaning no path was chosen. Requests are recorded
// either way, so a test can check what was proposed even when nothing is saved.
class FakeDesktop final : public DesktopServices {
public:
    std::optional<QString> chooseImageToOpen() override
    {
        ++openDialogs;
        return openAnswer;
    }
    std::optional<QString> chooseSaveLocation(const QString& mimeType, const QString& proposedName) override
    {
        saveRequests.push_back({mimeType, proposedName});
        return saveAnswer;
    }
    std::optional<QByteArray> clipboardData(const QString& mimeType) override
    {
        auto it = clipboard.find(mimeType);
        return it == clipboard.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<QImage> clipboardImage() override { return clipboardBitmap; }
    // A write replaces the whole clipboard: data of other types and the bitmap are dropped.
    // Writing image bytes does not fill clipboardBitmap; a test that needs a bitmap sets it
    // itself.
    void setClipboardData(const QByteArray& bytes, const QString& mimeType) override
    {
        clipboard.clear();
        clipboardBitmap.reset();
        clipboard[mimeType] = bytes;
        ++clipboardWrites;
    }
    void openWebPage(const QUrl& url) override { pages.push_back(url); }

    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    int openDialogs = 0;
    std::vector<std::pair<QString, QString>> saveRequests;
    std::map<QString, QByteArray> clipboard;
    std::optional<QImage> clipboardBitmap;
    int clipboardWrites = 0;
    std::vector<QUrl> pages;
};

// Counts the emissions of one change signal.
class SignalCounter {
public:
    template <typename Signal>
    SignalCounter(PardellaViewModel* model, Signal signal)
    {
        // The lambda takes no arguments, so it fits signals with any parameters. Without a context
        // object it runs directly inside the emission, and the count is up to date as soon as a
        // setter returns.
        connection_ = QObject::connect(model, signal, [this] { ++count_; });
    }
    // The lambda holds this, so the connection has to end with the counter; otherwise a later
    // emission would write to a destroyed object.
    ~SignalCounter() { QObject::disconnect(connection_); }
    int count() const { return count_; }

private:
    QMetaObject::Connection connection_;
    int count_ = 0;
};

// PNG is lossless, so size and colours survive the trip through FakeImaging::decode. The format is
// named because a buffer has no file suffix to derive it from.
inline QByteArray pngBytes(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

inline QImage solidImage(int width, int height, QColor color = QColor(200, 220, 240))
{
    QImage image(width, height, canonicalFormat);
    // A new QImage has uninitialised pixels, so the fill is what makes the content repeatable.
    image.fill(color);
    return image;
}

// A model on fakes, with helpers to drive it.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { makeModel(); }

    void makeModel()
    {
        // The old model is destroyed before the new one is constructed; assigning alone would have
        // both alive for a moment. Jobs and timers the old one queued stay in the scheduler.
        model.reset();
        model = std::make_unique<PardellaViewModel>(
            ModelServices{scheduler, recognizer, imaging, preferences, desktop});
    }
    // Leaves the work that loading starts in the queue. Use loadSettled when a test needs an idle
    // model.
    void load(int width = 400, int height = 300) { model->loadImageData(pngBytes(solidImage(width, height))); }
    // Loads an image and lets the first render and estimate finish.
    void loadSettled(int width = 400, int height = 300)
    {
        load(width, height);
        scheduler->drain();
    }
    void detectSettled(std::vector<RedactionRegion> nonText)
    {
        // The snapshot has to be in place before detection runs, because the recogniser reads it
        // at the moment of the call. Its other parts keep their earlier values.
        recognizer->nextSnapshot.nonText = std::move(nonText);
        model->runDetection();
        scheduler->drain();
    }
    // A missing banner and an empty one look the same here; test statusBanner() itself to tell
    // them apart.
    QString banner() const { return model->statusBanner().value_or(QString()); }
    // Goes from key to region id to region, and gives nullptr if the key is unknown or its region
    // is no longer in the list. The pointer refers into the model's list, so fetch it again after
    // an edit.
    const RedactionRegion* regionWithKey(const QString& key) const
    {
        auto it = model->detectedStates().find(key);
        if (it == model->detectedStates().end())
            return nullptr;
        for (const auto& r : model->regions())
            if (r.id == it->second.id)
                return &r;
        return nullptr;
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    std::shared_ptr<FakeImaging> imaging = std::make_shared<FakeImaging>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    // Declared last so that it is destroyed first, while the fixture still holds the fakes.
    std::unique_ptr<PardellaViewModel> model;
};

} // namespace pardella::testing
