// The editor model: opening, pasting and dropping images; editing the regions.
#include "PardellaViewModel.h"

#include "ModelInternals.h"

#include "imaging/FileAccess.h"
#include "imaging/Geometry.h"


#include <algorithm>
#include <cmath>

namespace pardella {

using namespace model_internal;

// ---------------------------------------------------------------------------
// Image input

void PardellaViewModel::openImage()
{
    const std::optional<QString> path = services_.desktop->chooseImageToOpen();
    // A dismissed dialog leaves the current image and its regions in place.
    if (!path || path->isEmpty())
        return;
    readAndLoadFile(*path);
}

void PardellaViewModel::handleOpenURL(QUrl url)
{
    // A URL that is not a local file is passed on as its plain text and tried as a path:
    // `photo.png` without a scheme becomes a relative path.
    readAndLoadFile(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

// Files chosen or handed over by the desktop are read at once; there is no per-file access
// grant to open or close on this platform. Only regular files are read (a FIFO or device
// would block or never end), and no more than the largest image the decoder accepts.
void PardellaViewModel::readAndLoadFile(QString path)
{
    QByteArray bytes;
    try {
        bytes = readImageFile(path);
    } catch (...) {
        showBanner(QStringLiteral("无法打开图片：") + describe(std::current_exception()));
        return;
    }
    // Decoding comes before any change to the model, so a file that cannot be decoded leaves the
    // previous image loaded.
    try {
        LoadedImage loaded = services_.imaging->decode(bytes);
        // Gives up this function's hold on the encoded file before the preview is built, to keep
        // less in memory at once.
        bytes = QByteArray();
        applyLoadedImage(std::move(loaded));
    } catch (...) {
        showBanner(QStringLiteral("无法打开图片：") + describe(std::current_exception()));
    }
}

void PardellaViewModel::pasteImage()
{
    // The first type present decides. If its bytes cannot be decoded, `loadImageData` shows the
    // banner and the remaining types are not tried.
    for (const QString& type : {pngClipboardType, tiffClipboardType, jpegClipboardType}) {
        if (std::optional<QByteArray> data = services_.desktop->clipboardData(type)) {
            loadImageData(*data);
            return;
        }
    }
    // Reached only when none of the three encoded types is on the clipboard.
    const std::optional<QImage> image = services_.desktop->clipboardImage();
    if (!image) {
        showBanner(QStringLiteral("剪贴板中没有图片。"));
        return;
    }
    try {
        LoadedImage loaded = services_.imaging->fromImage(*image);
        applyLoadedImage(loaded);
    } catch (...) {
        showBanner(QStringLiteral("剪贴板中没有可读取的图片。"));
    }
}

void PardellaViewModel::loadImageData(QByteArray bytes)
{
    try {
        LoadedImage loaded = services_.imaging->decode(bytes);
        applyLoadedImage(loaded);
    } catch (...) {
        showBanner(QStringLiteral("剪贴板中没有可读取的图片。"));
    }
}

void PardellaViewModel::loadComposedSheet(QImage image)
{
    QByteArray bytes;
    try {
        // The sheet goes through PNG and back so that it enters by the same route as pasted bytes,
        // with byte count and metadata report supplied by the decoder.
        bytes = services_.imaging->encode(image, ExportFormat::png(), 1.0);
    } catch (...) {
        showBanner(QStringLiteral("无法载入拼页：") + describe(std::current_exception()));
        return;
    }
    loadImageData(bytes);
}

void PardellaViewModel::applyLoadedImage(LoadedImage loaded)
{
    setOriginalByteCount(loaded.originalByteCount);
    setBaseImage(std::move(loaded.image));
    // Reads `baseImage_` because `loaded.image` has been moved from. A 4000 × 3000 image gets a
    // 1600 × 1200 preview; one of 1000 × 800 is used as it is.
    previewBaseImage_ = downscaledImage(baseImage_, previewPixelLimit);
    setMetadataReport(loaded.metadataReport);

    // With a new ID, a detection still running on the previous image is no longer current, and its
    // boxes cannot land on this one. Its completion will not lower the busy flag either, so that
    // is done here.
    detectionID_ = QUuid::createUuid();
    cancel(detectionTask_);
    detectionTask_.reset();
    setIsDetecting(false);
    detectionSnapshot_.reset();
    detectedStates_.clear();
    removedDetectionKeys_.clear();

    setRegions({});
    manualUndoIDs_.clear();
    setCanUndoManual(false);
    scheduleRender();
    showBanner(QStringLiteral("已载入 %1 × %2 图片。").arg(baseImage_.width()).arg(baseImage_.height()));
}

// ---------------------------------------------------------------------------
// Region editing

void PardellaViewModel::addManualRegion(QRectF rect)
{
    // Regions are in fractions of the image, so the minimum of 4 pixels is converted per side:
    // 0.005 at a width of 800, 0.002 at 2000.
    const double minWidth = baseImage_.isNull() ? 0.002 : 4.0 / baseImage_.width();
    const double minHeight = baseImage_.isNull() ? 0.002 : 4.0 / baseImage_.height();
    // Negated comparisons also turn away NaN, for which `>=` is false. Negative sizes are dropped
    // as well, without a banner.
    if (!(rect.width() >= minWidth) || !(rect.height() >= minHeight))
        return;
    RedactionRegion region{QUuid::createUuid(), rect, RedactionSource::makeManual(), true};
    std::vector<RedactionRegion> next = regions_;
    next.push_back(region);
    setRegions(std::move(next));
    manualUndoIDs_.append(region.id);
    setCanUndoManual(true);
}

void PardellaViewModel::updateRegionRect(QUuid id, QRectF rect)
{
    auto it = std::find_if(regions_.begin(), regions_.end(), [&](const RedactionRegion& r) { return r.id == id; });
    if (it == regions_.end())
        return;
    // The part inside the unit square; nothing inside (or a NaN coordinate) leaves an empty
    // rectangle, which the renderer skips. Infinite edges clamp like any edge past the square.
    const bool hasNaN = std::isnan(rect.x()) || std::isnan(rect.y()) || std::isnan(rect.width()) ||
                        std::isnan(rect.height());
    // A rectangle at x 0.9 with width 0.3 keeps the part from 0.9 to 1.0.
    QRectF inside = hasNaN ? QRectF() : clampToUnitSquare(rect);
    if (!(inside.width() > 0) || !(inside.height() > 0))
        inside = QRectF();
    std::vector<RedactionRegion> next = regions_;
    // The position found in `regions_` is valid in the copy too, since both hold the same order.
    // ID, source and enabled state are kept.
    next[size_t(it - regions_.begin())].normalizedRect = inside;
    setRegions(std::move(next));
}

void PardellaViewModel::toggleRegion(QUuid id)
{
    auto it = std::find_if(regions_.begin(), regions_.end(), [&](const RedactionRegion& r) { return r.id == id; });
    if (it == regions_.end())
        return;
    std::vector<RedactionRegion> next = regions_;
    auto& region = next[size_t(it - regions_.begin())];
    region.isEnabled = !region.isEnabled;
    setRegions(std::move(next));
}

void PardellaViewModel::setAllRegionsEnabled(bool enabled)
{
    const size_t count = regions_.size();
    // Every region gets its own `setRegions`, so three regions fire three change signals. A
    // listener may alter the list in between; hence the fresh copy each time and the second bound,
    // which stops the loop if the list has shrunk.
    for (size_t i = 0; i < count && i < regions_.size(); ++i) {
        std::vector<RedactionRegion> next = regions_;
        next[i].isEnabled = enabled;
        setRegions(std::move(next));
    }
}

void PardellaViewModel::removeRegion(QUuid id)
{
    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_)
        if (r.id != id)
            next.push_back(r);
    setRegions(std::move(next));
    // Dropping a detected box from the list is not enough, as `reapplyDetection` would bring it
    // back. Its key is recorded so that the rebuild skips it until a new snapshot or image
    // arrives.
    for (const auto& [key, stored] : detectedStates_)
        if (stored.id == id)
            removedDetectionKeys_.insert(key);
    // Keeps a later undo from being spent on a region that is already gone. For a detected box
    // there is nothing to remove here.
    manualUndoIDs_.removeAll(id);
    setCanUndoManual(!manualUndoIDs_.isEmpty());
}

void PardellaViewModel::undoLastManualRegion()
{
    if (manualUndoIDs_.isEmpty())
        return;
    // Undo takes back the newest addition, even if the region has been moved or switched off
    // since, because it goes by ID.
    const QUuid id = manualUndoIDs_.takeLast();
    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_)
        if (r.id != id)
            next.push_back(r);
    setRegions(std::move(next));
    setCanUndoManual(!manualUndoIDs_.isEmpty());
}

void PardellaViewModel::removeAllManualRegions()
{
    // The IDs are gathered while the regions still exist, because the undo list holds no sources
    // to tell manual ones by. Detected boxes and their remembered states stay.
    QSet<QUuid> manualIDs;
    std::vector<RedactionRegion> next;
    for (const RedactionRegion& r : regions_) {
        if (r.source.isManual())
            manualIDs.insert(r.id);
        else
            next.push_back(r);
    }
    setRegions(std::move(next));
    manualUndoIDs_.removeIf([&](const QUuid& id) { return manualIDs.contains(id); });
    setCanUndoManual(!manualUndoIDs_.isEmpty());
}

void PardellaViewModel::selectStyle(RedactionStyle style) { setSelectedStyle(style); }

void PardellaViewModel::enableWatermark()
{
    // Starts from the current settings, so only the switch changes and the rest of the watermark
    // is kept.
    WatermarkConfig next = watermark_;
    next.isEnabled = true;
    setWatermark(next);
    setInspectorPage(InspectorPage::watermark);
}

} // namespace pardella
