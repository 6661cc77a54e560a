// The card the canvas shows while no image (or no preview yet) is there: a greeting, the
// three steps of the work, and buttons to open or paste an image.
#pragma once

#include <QWidget>

class QPushButton;

namespace pardella {

class PardellaViewModel;

class CanvasWelcomePanel : public QWidget {
    Q_OBJECT
public:
    explicit CanvasWelcomePanel(PardellaViewModel* model, QWidget* parent = nullptr);

    QPushButton* openButton() const { return open_; }
    QPushButton* pasteButton() const { return paste_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* open_;
    QPushButton* paste_;
};

} // namespace pardella
