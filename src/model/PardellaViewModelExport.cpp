// The editor model: copying and exporting the clean image.
#include "PardellaViewModel.h"

#include "FullSizeWork.h"
#include "ModelInternals.h"

#include "imaging/FileAccess.h"

#include <QFileInfo>

#include <algorithm>

namespace pardella {

using namespace model_internal;

// ---------------------------------------------------------------------------
// Copy and export

void PardellaViewModel::beginExportTask()
{
    ++exportTasksInFlight_;
    setIsWorkingOnExport(true);
}

// Copies and exports can overlap, so the flag follows the count: with two running, the first end
// goes from 2 to 1 and keeps it up, the second reaches 0 and lowers it. The count cannot go below
// zero.
void PardellaViewModel::endExportTask()
{
    exportTasksInFlight_ = std::max(0, exportTasksInFlight_ - 1);
    setIsWorkingOnExport(exportTasksInFlight_ > 0);
}

// Written through a temporary file renamed into place, so a failed write never damages the
// file being replaced; a folder that refuses the temporary file while the chosen file is
// writable gets the bytes written into the file directly (writeFileReplacing).
std::optional<QString> PardellaViewModel::writeExportFile(const QString& path, QByteArray bytes)
{
    // An empty result means the file was written. Only a `FileError` becomes a message; another
    // exception passes through to the caller.
    try {
        writeFileReplacing(path, bytes);
    } catch (const FileError& e) {
        return e.message();
    }
    return std::nullopt;
}

// Tries the cached bytes first and renders in the background only when they do not fit what the
// clipboard should get. Refused while a detection runs, since the boxes of that run are not among
// the regions yet.
void PardellaViewModel::copyCleanImage()
{
    if (isDetecting_) {
        showBanner(QString::fromUtf8(description(ExportError::detectionInProgress)));
        return;
    }
    if (baseImage_.isNull()) {
        showBanner(noImageText);
        return;
    }
    const qint64 budget = currentByteBudget();
    // In target-size mode the cached bytes go out as JPEG, but only within the budget as it is
    // now. A target of 200 KB allows 204800 bytes: a payload of exactly that size passes, one byte
    // more shows the failure banner.
    if (isTargetSizeActive() && cachedExportPayload_) {
        if (cachedExportPayload_->size() > budget) {
            showBanner(copyFailedText(targetNotMetText()));
        } else {
            services_.desktop->setClipboardData(*cachedExportPayload_, jpegClipboardType);
            showBanner(copiedText);
        }
        return;
    }
    // Outside target-size mode a copy is a full-size PNG, whatever the export settings say. A
    // cache made for JPEG or for a reduced scale therefore does not qualify, and the image is
    // encoded anew.
    if (!isTargetSizeActive() && cachedExportPayload_ && exportFormatChoice_ == ExportFormatChoice::png &&
        exportScale_ == ExportScale::original) {
        services_.desktop->setClipboardData(*cachedExportPayload_, pngClipboardType);
        showBanner(copiedText);
        return;
    }

    beginExportTask();
    struct Encoded {
        QByteArray bytes;
        QString type;
    };
    auto outcome = std::make_shared<Outcome<Encoded>>();
    auto imaging = services_.imaging;
    // Taken on the main thread, so edits made while the task runs do not reach it. The work lambda
    // must keep to these locals: naming a member inside it would make `[=]` capture `this` and
    // read the model from another thread.
    const QImage image = baseImage_;
    const std::vector<RedactionRegion> regions = regions_;
    const RedactionStyle style = selectedStyle_;
    const WatermarkConfig watermark = watermark_;
    const bool targetSize = isTargetSizeActive();
    const bool enhance = enhanceDocumentText_;
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [=]() {
            capture(*outcome, [&] {
                const FullSizeWorkTurn turn(image);
                const QImage rendered = imaging->render(image, regions, style, watermark, {});
                if (targetSize) {
                    // A result over budget is discarded, not copied as a best effort. The
                    // exception is kept in `outcome` and comes back as the text of the failure
                    // banner.
                    TargetSizeResult r = imaging->encodeToTarget(rendered, budget, enhance, {});
                    if (!r.metTarget)
                        throw ExportFailure(ExportError::targetNotMet);
                    return Encoded{r.data, jpegClipboardType};
                }
                return Encoded{imaging->encode(rendered, ExportFormat::png(), 1.0), pngClipboardType};
            });
        },
        [self, outcome]() {
            // The model may be destroyed before the work ends; the result is then dropped and the
            // clipboard stays as it is.
            if (!self)
                return;
            PardellaViewModel& m = *self;
            if (outcome->value) {
                m.services_.desktop->setClipboardData(outcome->value->bytes, outcome->value->type);
                m.showBanner(copiedText);
            } else {
                m.showBanner(copyFailedText(describe(outcome->error)));
            }
            // Reached after success and failure alike, to balance the `beginExportTask` made
            // before scheduling. An early return added above it would leave the busy flag up.
            m.endExportTask();
        });
}

void PardellaViewModel::exportCleanImage()
{
    if (isDetecting_) {
        showBanner(QString::fromUtf8(description(ExportError::detectionInProgress)));
        return;
    }
    if (baseImage_.isNull()) {
        showBanner(noImageText);
        return;
    }
    // Target-size mode yields JPEG even when PNG is the chosen format, so the type and the
    // suggested extension follow the mode first.
    const bool jpegFile = isTargetSizeActive() || exportFormatChoice_ == ExportFormatChoice::jpeg;
    const QString mimeType = jpegFile ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
    const QString proposedName =
        QStringLiteral("Pardella-已打码.") + (jpegFile ? QStringLiteral("jpg") : QStringLiteral("png"));
    const std::optional<QString> chosen = services_.desktop->chooseSaveLocation(mimeType, proposedName);
    // A dismissed dialog ends the export without a banner.
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = *chosen;
    const QString fileName = QFileInfo(path).fileName();

    // The dialog ran an event loop: read the state afresh.
    const qint64 budget = currentByteBudget();
    // Unlike a copy, an export takes the cached bytes in whatever format and scale they have. Only
    // the budget is checked again, and only in target-size mode.
    if (cachedExportPayload_) {
        if (isTargetSizeActive() && cachedExportPayload_->size() > budget) {
            showBanner(exportFailedText(targetNotMetText()));
            return;
        }
        if (std::optional<QString> error = writeExportFile(path, *cachedExportPayload_))
            showBanner(exportFailedText(*error));
        else
            showBanner(QStringLiteral("已导出无 GPS/EXIF 图片：") + fileName);
        return;
    }

    beginExportTask();
    auto outcome = std::make_shared<Outcome<QByteArray>>();
    auto imaging = services_.imaging;
    const QImage image = baseImage_;
    const std::vector<RedactionRegion> regions = regions_;
    const RedactionStyle style = selectedStyle_;
    const WatermarkConfig watermark = watermark_;
    const bool targetSize = isTargetSizeActive();
    const bool enhance = enhanceDocumentText_;
    // Format and scale matter only outside target-size mode; `encodeToTarget` receives neither,
    // just the budget and the text enhancement choice.
    const ExportFormat format = currentExportFormat();
    const double scale = exportScaleFactor();
    QPointer<PardellaViewModel> self(this);

    services_.scheduler->run(
        Scheduler::Priority::userInitiated,
        [=]() {
            capture(*outcome, [&] {
                const FullSizeWorkTurn turn(image);
                const QImage rendered = imaging->render(image, regions, style, watermark, {});
                if (targetSize) {
                    TargetSizeResult r = imaging->encodeToTarget(rendered, budget, enhance, {});
                    if (!r.metTarget)
                        throw ExportFailure(ExportError::targetNotMet);
                    return r.data;
                }
                return imaging->encode(rendered, format, scale);
            });
        },
        [self, outcome, path, fileName]() {
            if (!self)
                return;
            PardellaViewModel& m = *self;
            if (outcome->value) {
                // The file is written here, in the completion, and not by the worker. When
                // rendering or encoding fails this is never reached, so a file already at the
                // chosen path stays untouched.
                if (std::optional<QString> error = m.writeExportFile(path, *outcome->value))
                    m.showBanner(exportFailedText(*error));
                else
                    m.showBanner(QStringLiteral("已导出无 GPS/EXIF 图片：") + fileName);
            } else {
                m.showBanner(exportFailedText(describe(outcome->error)));
            }
            m.endExportTask();
        });
}

} // namespace pardella
