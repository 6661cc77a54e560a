// One file of a batch run: read, decode, detect, mask, watermark, encode without metadata
// and write next to nothing it could replace. A plain blocking function of its inputs,
// callable on any thread; the caller runs one file at a time.
#pragma once

#include "detection/DetectionTypes.h"
#include "imaging/ValueTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace pardella {

// The settings of one batch run, taken when the run starts.
struct BatchOptions {
    bool detect = true;
    WatermarkConfig watermark = defaultWatermarkConfig; // drawn when its isEnabled is true
    RedactionStyle style = RedactionStyle::smartSolidFill;
    CategorySet categories = defaultEnabledCategories();
    QStringList customKeywords;
    std::optional<double> jpegQuality; // absent: PNG; present: JPEG at this quality (0...1)
    std::optional<qint64> targetBytes; // present: JPEG through the target-size encoder

    friend bool operator==(const BatchOptions&, const BatchOptions&) = default;
};

struct BatchItemResult {
    QString writtenPath;
    int regionCount = 0; // regions detection returned; 0 when detection is off
};

using RegionDetector = std::function<std::vector<RedactionRegion>(const QImage&, const DetectionOptions&)>;
using RegionRenderer = std::function<QImage(const QImage&, const std::vector<RedactionRegion>&, RedactionStyle,
                                            const WatermarkConfig&, std::stop_token)>;

// Seams for tests. Empty functions mean SensitiveDetector::detectRegions and
// renderRedactedImage.
struct BatchItemHooks {
    RegionDetector detectRegions;
    RegionRenderer renderImage;
    // Called with the full target path right before each exclusive create.
    std::function<void(const QString& targetPath)> beforeWriteAttempt;
};

// The source's last path component without its last extension. Leading dots belong to the
// name (".scan" stays ".scan"), a name without an extension stays whole.
QString batchOutputBaseName(const QString& sourcePath);

// "<base>-已保护" + ("" | "-<attempt>") + ".png" / ".jpg"; attempt counts from 1.
QString batchOutputFileName(const QString& sourcePath, qint64 attempt, bool jpeg);

// Processes `sourcePath` into a new file inside `folderPath` and returns where it went.
// Throws CancellationError when `stop` is seen at a checkpoint (before reading, after
// detection, after rendering, before each write attempt; rendering and the target-size
// encoder check it themselves, detection runs to its end); std::system_error for reading
// the source and for writing (any error but an existing name, which moves on to the next
// number); ImageFailure, DetectionError, RenderFailure from the layers below; and
// TargetSizeFailure(noEncoding) when the byte budget cannot be met. The output is created
// exclusively and never replaces anything; a failed write removes the file it created.
BatchItemResult processBatchItem(const QString& sourcePath, const QString& folderPath, const BatchOptions& options,
                                 std::stop_token stop = {}, const BatchItemHooks& hooks = {});

} // namespace pardella
