/*
 * Builds the content of the main window and routes the toolbar's requests. The toolbar sits above
 * a row holding the canvas, a hairline and the inspector, while the banner lies outside the layout
 * and floats over both. Sidebar presses end in `setShowInspector`; the two sheet buttons end in
 * `presentSheet`, which uses one flag per sheet to ignore presses while that sheet is up.
 */
#include "ContentView.h"

#include "ui/canvas/CanvasView.h"
#include "ui/inspector/Inspector.h"
#include "ui/sheets/Sheets.h"
#include "StatusBanner.h"
#include "ui/look/Theme.h"
#include "Toolbar.h"
#include "model/PardellaViewModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pardella {

namespace {
ContentView::SheetFactory& composerFactory()
{
    // One value for the whole process, built on first use, so a replacement set through the setter
    // reaches every view.
    static ContentView::SheetFactory factory = &showCardComposeSheet;
    return factory;
}
ContentView::SheetFactory& batchFactory()
{
    static ContentView::SheetFactory factory = &showBatchExportSheet;
    return factory;
}
} // namespace

void ContentView::setComposerSheetFactory(SheetFactory factory) { composerFactory() = std::move(factory); }
void ContentView::setBatchSheetFactory(SheetFactory factory) { batchFactory() = std::move(factory); }

ContentView::ContentView(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new MainToolbar(model_, this);
    layout->addWidget(toolbar_);

    columns_ = new QWidget(this);
    auto* columns = new QHBoxLayout(columns_);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    canvas_ = new CanvasView(model_, columns_);
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rule_ = new QWidget(columns_);
    rule_->setFixedWidth(1);
    // A child widget paints no background by default; this makes it fill itself with the palette's
    // Window colour.
    rule_->setAutoFillBackground(true);
    QPalette rp = rule_->palette();
    rp.setColor(QPalette::Window, theme::separatorColor());
    rule_->setPalette(rp);
    inspector_ = new InspectorSidebar(model_, columns_);
    columns->addWidget(canvas_, 1);
    columns->addWidget(rule_);
    columns->addWidget(inspector_);
    layout->addWidget(columns_, 1);

    banner_ = new StatusBanner(model_, this);
    banner_->raise();

    connect(toolbar_, &MainToolbar::sidebarToggleRequested, this, [this] { setShowInspector(!showInspector_); });
    // The factory is looked up at each press, so one replaced after construction still takes
    // effect.
    connect(toolbar_, &MainToolbar::composerRequested, this,
            [this] { presentSheet(composerFactory(), showComposer_); });
    connect(toolbar_, &MainToolbar::batchRequested, this, [this] { presentSheet(batchFactory(), showBatch_); });
}

void ContentView::setShowInspector(bool shown)
{
    if (showInspector_ == shown)
        return;
    showInspector_ = shown;
    rule_->setVisible(shown);
    inspector_->setVisible(shown);
    toolbar_->setInspectorShown(shown);
}

void ContentView::presentSheet(const SheetFactory& factory, bool& flag)
{
    if (flag || !factory)
        return;
    factory(model_, window());
    // The flag stays up while the sheet it opened is on screen.
    QWidget* sheet = QApplication::activeModalWidget();
    // When no modal sheet came up, or the window itself is the modal one, the flag stays down and
    // the next press tries again.
    if (!sheet || sheet == window())
        return;
    flag = true;
    bool* target = &flag;
    connect(sheet, &QObject::destroyed, this, [target] { *target = false; });
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    banner_->setContentTop(toolbar_->height());
    banner_->raise();
}

} // namespace pardella
