/*
 * A bare QWidget whose only state is the view model pointer given at construction.
 */
#pragma once

#include <QWidget>

namespace pardella {

class PardellaViewModel;

class ExportFooter : public QWidget {
    Q_OBJECT
public:
    explicit ExportFooter(PardellaViewModel* model, QWidget* parent = nullptr);

private:
    PardellaViewModel* model_;
};

} // namespace pardella
