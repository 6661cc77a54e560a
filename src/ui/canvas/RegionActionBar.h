// The small dark bar over the selected region: its label, the masking switch and the trash
// button. It is painted inside the canvas overlay (so later regions stay above it); the
// canvas hit-tests it through the geometry layout.
#pragma once

#include "CanvasGeometry.h"

class QPainter;

namespace pardella::canvas {

enum class ActionBarPart { none, toggle, trash };

// The bar's layout for a region, measured with the bar's fonts, unplaced.
ActionBarLayout regionActionBarLayout(const RedactionRegion& region);

// Paints the bar placed around `center`; `pressed` dims the part held down.
void paintRegionActionBar(QPainter& painter, const RedactionRegion& region, QPointF center,
                          ActionBarPart pressed = ActionBarPart::none);

} // namespace pardella::canvas
