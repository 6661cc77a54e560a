// The capsule at the top of the canvas while the editor model renders the preview or
// prepares an export: a spinner and what is being done. It never takes the pointer.
#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

namespace pardella {

class PardellaViewModel;

class ProgressCapsule : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCapsule(PardellaViewModel* model, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    // Where the capsule lies; the rest of the widget is room for its shadow.
    QRect capsuleRect() const;

    // Stops the spinner on one frame (for stable snapshots).
    void setAnimated(bool animated);

signals:
    // The size hint changed; the canvas places the capsule again.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    PardellaViewModel* model_;
    QString text_;
    QTimer* timer_;
    int phase_ = 0;
    bool animated_ = true;
    QImage shadowCache_;
};

} // namespace pardella
