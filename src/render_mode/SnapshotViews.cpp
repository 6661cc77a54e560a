#include "SnapshotViews.h"

#include <stdexcept>

namespace pardella::render {

std::unique_ptr<QWidget> makeMainWindowView(PardellaViewModel*)
{
    throw std::runtime_error("The main window view is not part of this build.");
}

std::unique_ptr<QWidget> makeIDSheetView(PardellaViewModel*, const QImage&, const QImage&, const QImage&)
{
    throw std::runtime_error("The card compose sheet is not part of this build.");
}

} // namespace pardella::render
