// Symbol images of the window, drawn from the Material Design icon font installed with the
// system and tinted by the view. The views name symbols by their SF-style names
// ("wand.and.stars"); one table maps each to a glyph of the font.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

namespace pardella {

// An icon of the symbol in `tint`, drawn at any size; its disabled form is the tint at
// opacity 0.35. Unknown names give an icon that draws nothing.
QIcon symbolIcon(const QString& sfName, QColor tint);

// Draws the symbol centred in `rect`, its glyph as tall as the rectangle's shorter side.
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& sfName, const QColor& tint);

// The glyph text of a symbol in the icon font; empty for a name the table does not know.
// Numbered discs ("1.circle.fill") have no glyph: they are painted.
QString symbolGlyph(const QString& sfName);
bool isKnownSymbol(const QString& sfName);

// The icon font at a pixel size; its family is empty when the font could not be loaded.
QFont symbolFont(qreal pixelSize);

// Every name of the table, for checks.
QStringList knownSymbolNames();

} // namespace pardella
