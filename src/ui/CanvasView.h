/*
 * A plain QWidget subclass that keeps the view model pointer its constructor receives.
 */
#pragma once

#include <QWidget>

namespace pardella {

class PardellaViewModel;

class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(PardellaViewModel* model, QWidget* parent = nullptr);

private:
    PardellaViewModel* model_;
};

} // namespace pardella
