// Painted controls of the watermark page and the export footer, drawn the same on every
// desktop: a switch, a segmented track, preset chips, bordered buttons and a spinner.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace pardella::controls {

enum class ControlSize { mini, small, regular };

// A switch with its label in front. With a stretched label the switch sits at the
// trailing edge of the whole width; otherwise it follows the label.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    SwitchToggle(const QString& text, ControlSize size, QWidget* parent = nullptr);
    void setLabelFont(const QFont& font);
    void setStretchLabel(bool stretch);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize trackSize() const;

    ControlSize size_;
    QFont labelFont_;
    bool stretch_ = false;
};

// A segment of a track; selected segments are raised on a light card with a soft shadow.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SegmentButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Segments side by side with no spacing in a rounded track. Clicks report the segment's
// index; the selection is set from outside only.
class SegmentTrack : public QWidget {
    Q_OBJECT
public:
    explicit SegmentTrack(const QStringList& titles, QWidget* parent = nullptr);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    SegmentButton* segment(int index) const { return segments_.at(size_t(index)); }
    int count() const { return int(segments_.size()); }

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SegmentButton*> segments_;
    int selected_ = -1;
};

// A plain chip in a rounded rectangle; selected chips are tinted with the accent colour.
class PresetChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PresetChip(const QString& text, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

// A rotating activity indicator; it only turns while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    BusySpinner(int side, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int step_ = 0;
    QTimer timer_;
};

// Draws a spinner into `rect`; `step` (0...11) turns it.
void paintBusySpinner(QPainter& painter, const QRectF& rect, const QColor& color, int step);

// A push button with a faint rounded fill and hairline (bordered) or filled with the accent
// colour (prominent). Its content is centred; while busy a small spinner stands before the
// title.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    // The title is plain text: no mnemonic is taken from it.
    PanelButton(const QString& title, ControlSize size, bool prominent = false, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return title_; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // Long titles are cut at the end to the width offered instead of widening the row.
    void setElideText(bool elide);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int controlHeight() const;
    int spinnerSide() const;

    QString title_;
    ControlSize size_;
    bool prominent_;
    bool busy_ = false;
    bool elide_ = false;
    int step_ = 0;
    QTimer timer_;
};

// One line of plain text that shrinks its font to at most 75% and then cuts the end, so a
// long value never widens its row.
class FittingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittingLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal slider that takes the mouse wheel only while it has the keyboard focus
// (clicked or tabbed to). Otherwise the wheel goes on to the page, which scrolls: the
// sliders span the column, and scrolling over one must not change a setting unseen.
class FocusWheelSlider : public QSlider {
    Q_OBJECT
public:
    explicit FocusWheelSlider(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

QFont controlFont(ControlSize size);

} // namespace pardella::controls
