// The root view of the main window: the toolbar, the canvas with the inspector beside it,
// the floating status banner, and the card-composer and batch sheets.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;

namespace pardella {

class PardellaViewModel;
class CanvasView;
class InspectorSidebar;
class MainToolbar;
class StatusBanner;

class ContentView : public QWidget {
    Q_OBJECT
public:
    // Presents a sheet for the model, window-modal over `parent`; the sheet deletes itself
    // when it closes. The card composer and the batch sheet are the defaults.
    using SheetFactory = std::function<void(PardellaViewModel* model, QWidget* parent)>;
    static void setComposerSheetFactory(SheetFactory factory);
    static void setBatchSheetFactory(SheetFactory factory);

    explicit ContentView(PardellaViewModel* model, QWidget* parent = nullptr);

    bool showInspector() const { return showInspector_; }
    bool showComposer() const { return showComposer_; }
    bool showBatch() const { return showBatch_; }
    void setShowInspector(bool shown);

    PardellaViewModel* model() const { return model_; }
    MainToolbar* toolbar() const { return toolbar_; }
    // The canvas and the inspector side by side: everything below the toolbar.
    QWidget* columns() const { return columns_; }
    CanvasView* canvas() const { return canvas_; }
    QWidget* separatorRule() const { return rule_; }
    InspectorSidebar* inspector() const { return inspector_; }
    StatusBanner* banner() const { return banner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void presentSheet(const SheetFactory& factory, bool& flag);

    PardellaViewModel* model_;
    bool showInspector_ = true;
    bool showComposer_ = false;
    bool showBatch_ = false;
    MainToolbar* toolbar_;
    QWidget* columns_;
    CanvasView* canvas_;
    QWidget* rule_;
    InspectorSidebar* inspector_;
    StatusBanner* banner_;
};

} // namespace pardella
