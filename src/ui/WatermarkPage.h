/*
 * A simple QWidget subclass that stores the view model pointer passed to its constructor.
 */
#pragma once

#include <QWidget>

namespace pardella {

class PardellaViewModel;

class WatermarkPage : public QWidget {
    Q_OBJECT
public:
    explicit WatermarkPage(PardellaViewModel* model, QWidget* parent = nullptr);

private:
    PardellaViewModel* model_;
};

} // namespace pardella
