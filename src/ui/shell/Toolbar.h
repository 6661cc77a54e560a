// The window toolbar: capsule buttons (`ToolbarButton`, the label look and the press style)
// in three groups, leading (file), centre (tools) and trailing (output).
#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace pardella {

class PardellaViewModel;

// A toolbar button: symbol and title in a capsule. Prominent buttons are filled with the
// accent colour and draw white; selected ones draw in the accent on an accent-tinted
// capsule; the others draw in the text colour on a faint capsule. The label is drawn at
// opacity 0.65 while pressed.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolbarButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool prominent() const { return prominent_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setTitle(const QString& title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString symbol_;
    bool prominent_;
    bool selected_ = false;
};

// The toolbar of the main window, bound to the editor model. The sidebar and sheet buttons
// only report their presses; the others call the model.
class MainToolbar : public QWidget {
    Q_OBJECT
public:
    explicit MainToolbar(PardellaViewModel* model, QWidget* parent = nullptr);

    // The sidebar button's title follows this.
    void setInspectorShown(bool shown);

    ToolbarButton* openButton() const { return open_; }
    ToolbarButton* pasteButton() const { return paste_; }
    ToolbarButton* composerButton() const { return composer_; }
    ToolbarButton* batchButton() const { return batch_; }
    ToolbarButton* detectButton() const { return detect_; }
    ToolbarButton* watermarkButton() const { return watermark_; }
    ToolbarButton* copyButton() const { return copy_; }
    ToolbarButton* exportButton() const { return export_; }
    ToolbarButton* sidebarButton() const { return sidebar_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void composerRequested();
    void batchRequested();
    void sidebarToggleRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void layoutGroups();

    PardellaViewModel* model_;
    ToolbarButton* open_;
    ToolbarButton* paste_;
    ToolbarButton* composer_;
    ToolbarButton* batch_;
    ToolbarButton* detect_;
    ToolbarButton* watermark_;
    ToolbarButton* copy_;
    ToolbarButton* export_;
    ToolbarButton* sidebar_;
    QWidget* leading_;
    QWidget* centre_;
    QWidget* trailing_;
};

} // namespace pardella
