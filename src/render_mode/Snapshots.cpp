/*
 * Builds real application widgets around a fresh model, fills them with a prepared state and
 * captures them into PNG files without putting a window on a screen. For an editor state the model
 * is prepared first, then the widget tree is built, shown and settled, and only then drawn and
 * written. Every capture draws through renderWidget, which yields a plain pixel image in the
 * canonical format. Widgets belong to the main thread, so SnapshotOperations routes its calls
 * through runOnMainThread, which blocks the caller and hands exceptions back. The store image
 * stands apart: it works from a finished image file and touches no widget.
 */
#include "Snapshots.h"

#include "Drawing.h"
#include "SampleDocuments.h"
#include "SnapshotViews.h"

#include "desktop/QtDesktopServices.h"
#include "desktop/ReadThroughPreferenceStore.h"
#include "desktop/SettingsPreferenceStore.h"
#include "model/PardellaViewModel.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace pardella::render {

namespace {

constexpr int titleBarHeight = 28;

// The window's title bar, which offscreen windows do not draw themselves.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title))
    {
        setFixedHeight(titleBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0xEC, 0xEC, 0xEC));
        // A one-pixel separator along the bottom edge, at y = 27 for a bar of 28.
        p.fillRect(QRectF(0, height() - 1, width(), 1), QColor(0xD0, 0xD0, 0xD0));
        const QColor lights[] = {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)};
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(lights[i]);
            // Centres lie at x = 20, 40 and 60, halfway down the bar, with a radius of 6.
            p.drawEllipse(QPointF(20 + 20 * i, height() / 2.0), 6, 6);
        }
        QFont font = pixelFont(cjkFamily, 13, QFont::DemiBold);
        p.setFont(font);
        p.setPen(QColor(0x3C, 0x3C, 0x3C));
        p.drawText(rect(), Qt::AlignCenter, title_);
    }

private:
    QString title_;
};

// The light look of the snapshots, whatever the desktop's colour scheme.
void applyLightLook(QWidget* window)
{
    window->setPalette(window->style()->standardPalette());
    window->setAutoFillBackground(true);
}

// Shows a window without putting it on a screen and lets its layouts settle.
void showAndSettle(QWidget* window)
{
    // Has to be set before show(), or the window would already have reached the screen. Qt still
    // treats the widget as visible, so its layouts and show events run as usual.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    settle(window);
}

void writeSnapshot(const QImage& image, const WindowState& state)
{
    writePNG(image, state.folder, state.fileName);
}

// The snapshots' models start from the user's saved templates and keywords, as a fresh
// model does, but what the prepared states write to them stays in memory: the user's
// preferences are never written, so no interruption of a run can leave them changed.
ModelServices snapshotModelServices()
{
    ModelServices services;
    services.preferences = std::make_shared<ReadThroughPreferenceStore>(std::make_shared<SettingsPreferenceStore>());
    return withStandardServices(std::move(services));
}

// The window of the main-window snapshots: the title bar above the real root view.
std::unique_ptr<QWidget> makeSnapshotWindow(PardellaViewModel* model)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Pardella"));
    applyLightLook(window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TitleBar(QStringLiteral("Pardella"), window.get()));
    std::unique_ptr<QWidget> content = makeMainWindowView(model);
    // The layout is installed on the window, so addWidget makes the window the parent and owner of
    // the released view. Stretch 1 gives the view all the height the title bar leaves: 900 - 28 =
    // 872.
    layout->addWidget(content.release(), 1);
    window->resize(snapshotWindowWidth, snapshotWindowHeight);
    return window;
}

// screenScale draws at the window's own pixel ratio and reduces the result to one pixel per point;
// doubleScale keeps two pixels per point.
enum class Capture { screenScale, doubleScale };

void snapshotWindow(const WindowState& state, bool mainWindowRules, Capture capture)
{
    // Declared before the window so that it is destroyed after it: the view was given a pointer to
    // this model and must not outlive it, also when an exception unwinds the function.
    PardellaViewModel model(snapshotModelServices());
    prepareSnapshotModel(model, state, mainWindowRules);

    std::unique_ptr<QWidget> window = makeSnapshotWindow(&model);
    showAndSettle(window.get());
    // prepareSnapshotModel rendered and exported before the view existed. This second pass covers
    // whatever building and showing the view changed in the model, and the settle after it lets
    // the widgets take up the results.
    model.renderNow();
    model.exportDataNow();
    settle(window.get());

    QImage image;
    if (capture == Capture::doubleScale) {
        image = snapshotView(window.get(), snapshotWindowWidth, snapshotWindowHeight);
    } else {
        // Never below one pixel per point. A ratio of 1.25 gives an image of 1875 × 1125, which is
        // then smoothly reduced to 1500 × 900; a ratio of 1 needs no scaling.
        const double scale = std::max(1.0, window->devicePixelRatioF());
        const QImage cached = renderWidget(window.get(), snapshotWindowWidth, snapshotWindowHeight, scale);
        image = cached.size() == QSize(snapshotWindowWidth, snapshotWindowHeight)
                    ? cached
                    : cached.scaled(snapshotWindowWidth, snapshotWindowHeight, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
        // renderWidget has checked its own result, so this catches a failed scaled(), which
        // returns a null image.
        if (image.isNull())
            throw ImageFailure(PardellaImageError::finalizationFailed);
    }
    writeSnapshot(image, state);
    window->close();
}

} // namespace

void settle(QWidget* window)
{
    // Handling posted events can invalidate a layout again, so activation and delivery alternate
    // for three rounds.
    for (int i = 0; i < 3; ++i) {
        if (QLayout* layout = window->layout())
            layout->activate();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Let transitions such as the banner's slide-in reach their end state, so the capture
    // shows what the user would see once the window is still.
    QElapsedTimer clock;
    clock.start();
    // The list is fetched anew on each call, because processing events can start or delete
    // animations. Only animations parented somewhere below the window are found; others are not
    // waited for.
    auto animating = [window] {
        const auto animations = window->findChildren<QAbstractAnimation*>();
        return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* a) {
            return a->state() == QAbstractAnimation::Running;
        });
    };
    // The cap of 2000 ms keeps an endless animation from blocking the capture. With nothing
    // running the loop is skipped, and the short sleep keeps the wait from spinning.
    while (animating() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QImage renderWidget(QWidget* view, int width, int height, double scale)
{
    if (view == nullptr)
        throw ImageFailure(PardellaImageError::destinationFailed);
    const int pixelWidth = int(std::lround(width * scale));
    const int pixelHeight = int(std::lround(height * scale));
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    // A null image means a side of zero or less as well as a failed allocation.
    if (image.isNull())
        throw ImageFailure(PardellaImageError::destinationFailed);
    // Lets the painter work in points: at scale 2 a widget 1500 points wide covers 3000 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(view->palette().color(QPalette::Window));
    {
        // The block ends the painter before the image is altered and converted below.
        QPainter p(&image);
        view->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Back to ratio 1, so that later drawing treats the result as plain pixels and does not shrink
    // it by the scale.
    image.setDevicePixelRatio(1);
    QImage result = toCanonical(image);
    if (result.isNull())
        throw ImageFailure(PardellaImageError::finalizationFailed);
    return result;
}

QImage snapshotView(QWidget* view, int width, int height)
{
    return renderWidget(view, width, height, snapshotScale);
}

void prepareSnapshotModel(PardellaViewModel& model, const WindowState& state, bool mainWindowRules)
{
    // Also decides the selection: the first region is selected when boxes are shown and there is
    // one, otherwise the selection is cleared.
    const bool boxes = mainWindowRules || state.boxes;
    if (state.imageData)
        model.loadImageData(*state.imageData);
    model.setRegions(state.regions);
    if (boxes && !state.regions.empty())
        model.setSelectedRegionID(state.regions.front().id);
    else
        model.setSelectedRegionID(std::nullopt);
    model.setShowOverlayBoxes(boxes);
    if (state.imageData)
        model.setWatermark(state.watermark);
    model.setInspectorPage(state.page);
    model.setSelectedStyle(mainWindowRules ? RedactionStyle::smartSolidFill : state.style);
    model.setStatusBanner(mainWindowRules ? std::nullopt : state.banner);
    // Under the main-window rules the keywords the model started with stay in place.
    if (!mainWindowRules)
        model.setCustomKeywords({});
    // Under the main-window rules the page alone decides and state.exportLimit is ignored;
    // otherwise that field alone decides, whatever the page.
    const bool exportLimit = mainWindowRules ? state.page == InspectorPage::watermark : state.exportLimit;
    if (exportLimit) {
        model.setLimitExportSize(true);
        model.setTargetKB(200);
        // Replaced only together with the export limit; without it the model keeps the templates
        // it started with.
        model.setWatermarkTemplates({state.watermark});
    }
    // Last, so that both work from all the settings above.
    model.renderNow();
    model.exportDataNow();
}

void snapshotMainWindow(const WindowState& state) { snapshotWindow(state, true, Capture::screenScale); }

void snapshotWindowState(const WindowState& state) { snapshotWindow(state, false, Capture::doubleScale); }

// prepareSnapshotModel is not used here: the content comes from the three prefilled images, so no
// render or export is needed before the capture.
void snapshotIDSheetWindow(const IDSheetState& state)
{
    PardellaViewModel model(snapshotModelServices());
    auto window = std::make_unique<QWidget>();
    applyLightLook(window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<QWidget> sheet = makeIDSheetView(&model, state.front, state.back, state.preview);
    // The alignment keeps the sheet at its own preferred size, centred, instead of stretching it
    // over the window.
    layout->addWidget(sheet.release(), 0, Qt::AlignCenter);
    window->setFixedSize(sheetWidth, sheetHeight);
    showAndSettle(window.get());
    const QImage image = snapshotView(window.get(), sheetWidth, sheetHeight);
    writePNG(image, state.folder, state.fileName);
    window->close();
}

// Fits the image into 2200 × 1360, keeping its proportions, and centres it on the 2560 × 1600
// canvas. For 3000 × 1800 the factor is 2200 / 3000, giving 2200 × 1320 at (180, 140). Smaller
// images are enlarged. Both sides must be above zero, as they are divisors.
QRectF storeImageRect(QSizeF imageSize)
{
    const double s = std::min(2200.0 / imageSize.width(), 1360.0 / imageSize.height());
    const double w = imageSize.width() * s;
    const double h = imageSize.height() * s;
    return QRectF((2560 - w) / 2, (1600 - h) / 2, w, h);
}

void renderStoreImage(const QString& source, const QString& destination)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read " + source + ": " + file.errorString()).toStdString());
    const LoadedImage loaded = decodeLoadedImage(file.readAll());

    Canvas canvas(2560, 1600);
    {
        QPainter p(&canvas.image());
        canvas.prepare(p);
        QLinearGradient gradient(canvas.point(0, 0), canvas.point(2560, 1600));
        gradient.setColorAt(0, rgba(0.91, 0.94, 0.99, 1));
        gradient.setColorAt(1, rgba(0.82, 0.88, 0.97, 1));
        p.fillRect(canvas.image().rect(), gradient);
        const QRectF target = storeImageRect(loaded.image.size());
        QPainterPath shape;
        shape.addRect(target);
        // Drawn before the image, which then covers the inner part and leaves the shadow visible
        // only around it, mostly below because of the offset of 18.
        drawShadow(p, shape, QPointF(0, 18), 48, rgba(0, 0, 0, 0.25));
        p.drawImage(target, loaded.image);
    }
    writeFileReplacing(destination,
                       encodeWithoutMetadata(canvas.take(PardellaImageError::finalizationFailed), ExportFormat::png(), 1));
}

void runOnMainThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        throw std::runtime_error("The render mode needs a running application.");
    // A blocking queued call to the caller's own thread would deadlock, so the work runs directly
    // here.
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // An exception must not travel through Qt's event loop, so it is caught on the main thread and
    // rethrown on the calling one. Capturing by reference holds because the caller blocks until
    // the lambda has finished. The main thread has to be processing events, or the wait does not
    // end.
    std::exception_ptr error;
    const bool delivered = QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!delivered)
        throw std::runtime_error("The main thread did not take the snapshot.");
    if (error)
        std::rethrow_exception(error);
}

SnapshotOperations SnapshotOperations::onMainThread()
{
    SnapshotOperations ops;
    // Capturing s by reference is enough, since runOnMainThread returns only after the work is
    // done.
    ops.mainWindow = [](const WindowState& s) { runOnMainThread([&] { snapshotMainWindow(s); }); };
    ops.windowState = [](const WindowState& s) { runOnMainThread([&] { snapshotWindowState(s); }); };
    ops.idSheet = [](const IDSheetState& s) { runOnMainThread([&] { snapshotIDSheetWindow(s); }); };
    return ops;
}

} // namespace pardella::render
