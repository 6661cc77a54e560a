// The real views that the snapshots show: the main window's root view and the card compose
// sheet prefilled with both sides and a preview.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace pardella {
class PardellaViewModel;
}

namespace pardella::render {

// Throw when the views cannot be built.
std::unique_ptr<QWidget> makeMainWindowView(PardellaViewModel* model);
std::unique_ptr<QWidget> makeIDSheetView(PardellaViewModel* model, const QImage& front, const QImage& back,
                                         const QImage& preview);

} // namespace pardella::render
