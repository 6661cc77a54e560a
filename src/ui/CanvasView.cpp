// Placeholder until the real view lands.
#include "CanvasView.h"

namespace pardella {

CanvasView::CanvasView(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace pardella
