// Snapshots of the real main window and card compose sheet, filled with a prepared editor
// state on a fresh editor model, captured offscreen into PNG files; and the store image
// that frames a snapshot on a gradient.
#pragma once

#include "imaging/ValueTypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pardella {
class PardellaViewModel;
}

namespace pardella::render {

// One main-window state. `snapshotMainWindow` uses only imageData, regions, watermark,
// page, fileName and folder (style smart fill, boxes shown, the export limit on exactly
// for the watermark page, no banner).
struct WindowState {
    std::optional<QByteArray> imageData;
    std::vector<RedactionRegion> regions;
    RedactionStyle style = RedactionStyle::smartSolidFill;
    bool boxes = true;
    WatermarkConfig watermark = defaultWatermarkConfig;
    InspectorPage page = InspectorPage::privacy;
    bool exportLimit = false;
    std::optional<QString> banner;
    QString fileName;
    QString folder;
};

struct IDSheetState {
    QImage front;
    QImage back;
    QImage preview;
    QString fileName;
    QString folder;
};

// Window size of the main-window snapshots in points, and pixels per point of the
// window-state snapshots.
inline constexpr int snapshotWindowWidth = 1500;
inline constexpr int snapshotWindowHeight = 900;
inline constexpr int snapshotScale = 2;
inline constexpr int sheetWidth = 720;
inline constexpr int sheetHeight = 610;

// Main thread only; each writes one PNG or throws.
void snapshotMainWindow(const WindowState& state);  // 1500 × 900
void snapshotWindowState(const WindowState& state); // 3000 × 1800
void snapshotIDSheetWindow(const IDSheetState& state); // 1440 × 1220

// Draws the laid-out widget into a (2w) × (2h) image at two pixels per point.
QImage snapshotView(QWidget* view, int width, int height);
// The same at any scale; throws ImageFailure.
QImage renderWidget(QWidget* view, int width, int height, double scale);
// Activates the layouts of a shown window and delivers its pending events.
void settle(QWidget* window);

// Reads a snapshot PNG and writes it framed on a 2560 × 1600 gradient canvas. Any thread.
void renderStoreImage(const QString& source, const QString& destination);
// Where renderStoreImage draws an image of the given size (top-left coordinates).
QRectF storeImageRect(QSizeF imageSize);

// Applies a window state to a fresh model in the order the snapshots use, up to the
// synchronous render and export (which throw their errors). Exposed for tests.
void prepareSnapshotModel(PardellaViewModel& model, const WindowState& state, bool mainWindowRules);

// Runs `work` on the main thread and waits for it, passing its exception on. Runs it
// directly when called on the main thread.
void runOnMainThread(const std::function<void()>& work);

// The three snapshot operations as the pipelines call them (from any thread).
struct SnapshotOperations {
    std::function<void(const WindowState&)> mainWindow;
    std::function<void(const WindowState&)> windowState;
    std::function<void(const IDSheetState&)> idSheet;

    // The real snapshots, each run on the main thread.
    static SnapshotOperations onMainThread();
};

} // namespace pardella::render
