/*
 * Measures and paints the bar of a selected region without keeping any state. The layout comes
 * from the text sizes of the region's label and toggle title plus a fixed trash square, is then
 * placed around a centre, and each part is drawn into its own rectangle of that layout.
 */
#include "RegionActionBar.h"

#include "CanvasPainting.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pardella::canvas {

namespace {

constexpr qreal trashSide = 12;

// Measuring and painting both go through these two font helpers; a font changed in just one place
// would no longer fit the measured rectangles.
QFont labelFont() { return theme::font(theme::captionSize, QFont::DemiBold); }
QFont buttonFont() { return theme::font(theme::captionSize); }

QSizeF textSize(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

} // namespace

ActionBarLayout regionActionBarLayout(const RedactionRegion& region)
{
    return layoutActionBar(textSize(labelFont(), regionLabel(region)), textSize(buttonFont(), toggleTitle(region)),
                           QSizeF(trashSide, trashSide));
}

void paintRegionActionBar(QPainter& painter, const RedactionRegion& region, QPointF center, ActionBarPart pressed)
{
    const ActionBarLayout bar = placedActionBar(regionActionBarLayout(region), center);
    const qreal radius = bar.frame.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow goes first so that the nearly opaque fill covers its inner part.
    paintShadow(painter, bar.frame, radius, QColor(0, 0, 0, int(0.30 * 255)), 5, QPointF(0, 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.13f, 0.14f, 0.17f, 0.96f));
    painter.drawRoundedRect(bar.frame, radius, radius);

    const QColor white(Qt::white);
    const QColor dimmed = theme::withAlpha(white, 0.55);
    // The fill above switched the pen off, and text needs one again.
    painter.setPen(white);
    painter.setFont(labelFont());
    painter.drawText(bar.label, Qt::AlignCenter | Qt::TextSingleLine, regionLabel(region));
    painter.fillRect(bar.firstSeparator, theme::withAlpha(white, 0.35));
    painter.fillRect(bar.secondSeparator, theme::withAlpha(white, 0.35));
    // With ActionBarPart::none neither comparison matches, so toggle and trash are both plain
    // white.
    painter.setPen(pressed == ActionBarPart::toggle ? dimmed : white);
    painter.setFont(buttonFont());
    painter.drawText(bar.toggle, Qt::AlignCenter | Qt::TextSingleLine, toggleTitle(region));
    paintSymbol(painter, bar.trash, QStringLiteral("trash"), pressed == ActionBarPart::trash ? dimmed : white);
    painter.restore();
}

} // namespace pardella::canvas
