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

// Longest file name the output folder's file systems take, in bytes (NAME_MAX).
inline constexpr qsizetype maxFileNameBytes = 255;

// "<base>-已保护" + ("" | "-<attempt>") + ".png" / ".jpg"; attempt counts from 1. A base
// too long for a file name of maxFileNameBytes UTF-8 bytes is shortened from its end.
QString batchOutputFileName(const QString& sourcePath, qint64 attempt, bool jpeg);

// Processes `sourcePath` into a new file inside `folderPath` and returns where it went.
// Throws CancellationError when `stop` is seen at a checkpoint (before reading, after
// detection, after rendering, before each write attempt; rendering and the target-size
// encoder check it themselves, detection runs to its end); FileError for reading the source
// (only regular files, at most maxImageFileBytes) and for writing; ImageFailure,
// DetectionError, RenderFailure from the layers below; and TargetSizeFailure(noEncoding)
// when the byte budget cannot be met. The output is written to a hidden temporary file in
// the folder, flushed to disk, and only then given the first free name, never replacing
// anything; a failed or cancelled write leaves nothing behind.
BatchItemResult processBatchItem(const QString& sourcePath, const QString& folderPath, const BatchOptions& options,
                                 std::stop_token stop = {}, const BatchItemHooks& hooks = {});

} // namespace pardella
