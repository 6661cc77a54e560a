// The two command-line pipelines: the demo (sample receipt through loader, detector and
// renderer, a composed card page, window snapshots, store images and "report.json") and
// the promotional set (window states, the card sheet and "promo_layout.json").
#pragma once

#include "SampleDocuments.h"
#include "Snapshots.h"

#include "imaging/ImageLoader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace pardella::render {

// What the pipelines take from outside; the defaults are the real ones.
struct PipelineServices {
    RegionDetector detect = realRegionDetector();
    SnapshotOperations snapshots = SnapshotOperations::onMainThread();
    std::function<QStringList()> preferredLanguages; // empty: the system's UI languages
};

// True unless the list is empty or its first entry begins with "zh".
bool englishForPreferredLanguages(const QStringList& languages);

WatermarkConfig demoWatermark(bool english);
WatermarkConfig promoWatermark();

// The pretty-printed JSON reports, keys in alphabetical order at every level.
std::string demoReportJson(const ImageMetadataReport& metadata, const std::vector<RedactionRegion>& regions);
std::string promoLayoutJson(QSize receiptSize, const ImageMetadataReport& metadata,
                            const std::vector<RedactionRegion>& regions);

// Keeps manual regions and those whose preview holds more than punctuation and white
// space; order kept.
std::vector<RedactionRegion> keptPromoRegions(const std::vector<RedactionRegion>& regions);
bool previewHasContent(const QString& preview);

// Each throws the first error of its steps; files written before it stay.
void runRenderDemo(const QString& folder, const PipelineServices& services = {});
void runRenderPromo(const QString& folder, const PipelineServices& services = {});

} // namespace pardella::render
