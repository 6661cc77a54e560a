// The two modal sheets of the main window: composing the two sides of an identity
// document into one page, and protecting many files at once. Each call presents a fresh
// sheet, window-modal over `parent`, and returns at once; the sheet deletes itself when it
// closes.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QDialog;
class QLabel;
class QMimeData;
class QPushButton;
class QWidget;

namespace pardella {

class PardellaViewModel;

void showCardComposeSheet(PardellaViewModel* model, QWidget* parent);
void showBatchExportSheet(PardellaViewModel* model, QWidget* parent);

// ---------------------------------------------------------------------------
// What both sheets share.

// The desktop panels and the clipboard as the sheets use them; tests replace them. Empty
// members are filled with the desktop's own by `withDesktopDefaults`.
struct SheetPanels {
    // An open panel for several image files; empty when the user cancels.
    std::function<QStringList(QWidget* parent)> chooseImages;
    // A panel for one folder; nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
    // The upright image on the clipboard; nothing when it holds none that decodes.
    std::function<std::optional<QImage>()> clipboardImage;

    SheetPanels withDesktopDefaults() const;
};

// The text of an error as it is shown after "失败：" or "拼页失败：".
QString describeSheetError(const std::exception_ptr& error);

// Reads a whole file and decodes it into its upright image; throws on either failure.
QImage readUprightImage(const QString& path);

// The dropped items of a drag, in order: every local file as a path, or, when the drag
// carries no local file, one item with its image data in the first of PNG, TIFF, JPEG or a
// generic image (without bytes when it has none of them).
struct DroppedItem {
    std::optional<QString> path;    // a file item: the local path
    std::optional<QByteArray> data; // a data item: the bytes, nothing when they could not be had
    bool isFile = false;
};
std::vector<DroppedItem> droppedItems(const QMimeData* mime);
// Whether a drag offers anything `droppedItems` reads.
bool carriesDroppableImages(const QMimeData* mime);

// Writes dropped image bytes unchanged into this process's private temporary folder (owner
// only, 0700) as a new file named by a fresh UUID and ".png" (owner only, 0600). The file is
// left in place. Nothing when the folder or the file cannot be written.
std::optional<QString> writeDroppedImageData(const QByteArray& bytes);

// The prominent bordered look of a sheet's default button.
void makeProminent(QPushButton* button);

// A sheet's error line: plain caption text in red that wraps, named "errorMessage".
QLabel* makeSheetErrorLabel(QWidget* parent);
// Shows `message` on the error line, or hides the line when there is none.
void showSheetError(QLabel* label, const std::optional<QString>& message);
// Fixes the sheet's height to what its layout needs for what it shows now.
void fitSheetHeight(QDialog* sheet);

// Runs `work` on the shared thread pool and hands its result to `done` on the main thread,
// unless `context` is gone by then. `work` must only touch what it captured.
template <typename Work, typename Done>
void runInBackground(QObject* context, Work work, Done done)
{
    QThreadPool::globalInstance()->start(
        [guard = QPointer<QObject>(context), work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<decltype(work())>(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done = std::move(done), result]() mutable {
                    if (guard)
                        done(std::move(*result));
                },
                Qt::QueuedConnection);
        });
}

} // namespace pardella
