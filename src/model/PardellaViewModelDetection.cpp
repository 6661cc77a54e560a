// The editor model: detection runs and their re-application by key.
#include "PardellaViewModel.h"

#include "FullSizeWork.h"
#include "ModelInternals.h"

#include <algorithm>

namespace pardella {

using namespace model_internal;

// ---------------------------------------------------------------------------
// Detection

void PardellaViewModel::runDetection()
{
    setInspectorPage(InspectorPage::privacy);
    if (baseImage_.isNull()) {
        showBanner(noImageText);
        return;
    }
    // Cancelling does not keep the replaced run's completion from arriving. The fresh ID makes
    // that completion fail its `current` test, so it can neither touch the regions nor lower the
    // busy flag the newer run has raised.
    cancel(detectionTask_);
    const QUuid runID = QUuid::createUuid();
    detectionID_ = runID;
    setIsDetecting(true);

    auto task = std::make_shared<std::stop_source>();
    detectionTask_ = task;
    auto outcome = std::make_shared<Outcome<DetectionSnapshot>>();
    auto recognizer = services_.recognizer;
    const QImage image = baseImage_;
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [outcome, recognizer, image]() {
            capture(*outcome, [&] {
                const FullSizeWorkTurn turn(image);
                return recognizer->makeSnapshot(image);
            });
        },
        [self, task, outcome, runID]() {
            if (!self)
                return;
            PardellaViewModel& m = *self;
            const bool cancelled = task->stop_requested();
            const bool current = m.detectionID_ == runID;
            // A newer run may already have put its own handle here, and clearing that one would
            // leave nothing to cancel it by.
            if (m.detectionTask_ == task)
                m.detectionTask_.reset();
            if (outcome->value) {
                if (cancelled) {
                    if (current)
                        m.setIsDetecting(false);
                    return;
                }
                if (!current)
                    return;
                // A failed candidate step leaves its own banner standing.
                if (m.applyDetectionSnapshot(std::move(*outcome->value))) {
                    // Counted by source from the regions now in the model, so disabled detected
                    // boxes are included and manual ones are not.
                    const auto found = std::count_if(m.regions_.begin(), m.regions_.end(),
                                                     [](const RedactionRegion& r) { return r.source.isAuto(); });
                    m.showBanner(QStringLiteral("离线识别完成：发现 %1 处敏感信息。").arg(qint64(found)));
                }
                m.setIsDetecting(false);
                return;
            }
            if (!cancelled && current)
                m.showBanner(QStringLiteral("离线识别失败：") + describe(outcome->error));
            if (current)
                m.setIsDetecting(false);
        });
}

// A new snapshot starts with no memory of edits or removals: a detected box the user had removed
// under the previous snapshot can appear again. Both stores must be emptied before the rebuild,
// which would otherwise replay them by key.
bool PardellaViewModel::applyDetectionSnapshot(DetectionSnapshot snapshot)
{
    detectionSnapshot_ = std::make_shared<const DetectionSnapshot>(std::move(snapshot));
    detectedStates_.clear();
    removedDetectionKeys_.clear();
    return reapplyDetection();
}

bool PardellaViewModel::reapplyDetection()
{
    if (!detectionSnapshot_)
        return true;
    // The pointers refer into `regions_`, which stays unchanged until `setRegions` at the end. For
    // a duplicate ID the first region counts.
    QHash<QUuid, const RedactionRegion*> live;
    for (const RedactionRegion& r : regions_)
        if (!live.contains(r.id))
            live.insert(r.id, &r);
    // Saves the user's edits by key before the list is rebuilt. A state whose region is not on
    // show keeps its last copy: a box switched off, then left out because its category is
    // disabled, comes back switched off once the category returns.
    for (auto& [key, stored] : detectedStates_)
        if (auto it = live.find(stored.id); it != live.end())
            stored = **it;

    std::vector<DetectionCandidate> candidates;
    try {
        candidates = services_.recognizer->makeCandidates(DetectionOptions{enabledCategories_, customKeywords_},
                                                          *detectionSnapshot_);
    } catch (...) {
        // Leaves before `setRegions`, so the boxes on show stay as they were.
        showBanner(QStringLiteral("无法更新识别结果：") + describe(std::current_exception()));
        return false;
    }

    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_)
        if (r.source.isManual())
            next.push_back(r);
    for (const DetectionCandidate& candidate : candidates) {
        if (removedDetectionKeys_.contains(candidate.key))
            continue;
        auto stored = detectedStates_.find(candidate.key);
        // The stored state wins over the fresh candidate and brings its ID along, so a selection
        // or a later removal by ID still finds the region.
        const RedactionRegion region = stored != detectedStates_.end() ? stored->second : candidate.region;
        detectedStates_[candidate.key] = region;
        next.push_back(region);
    }
    setRegions(std::move(next));
    return true;
}

} // namespace pardella
