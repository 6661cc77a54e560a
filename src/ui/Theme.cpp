/*
 * Derives colours from one fixed accent and the application palette, and builds fonts from one
 * family. Palette colours are looked up on each call, so a stored result does not follow a later
 * palette change.
 */
#include "Theme.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace pardella::theme {

QColor accentColor() { return QColor(0x1F, 0x6F, 0xEB); }

QColor withAlpha(QColor color, double opacity)
{
    // Scales the alpha already present instead of replacing it: alpha 0.5 at opacity 0.5 becomes
    // 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor primaryColor() { return QApplication::palette().color(QPalette::Active, QPalette::WindowText); }
QColor secondaryColor() { return primaryAlpha(0.5); }
QColor primaryAlpha(double opacity) { return withAlpha(primaryColor(), opacity); }
QColor accentAlpha(double opacity) { return withAlpha(accentColor(), opacity); }
QColor separatorColor() { return primaryAlpha(0.10); }
QColor windowBackgroundColor() { return QApplication::palette().color(QPalette::Active, QPalette::Window); }
QColor controlBackgroundColor() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f(uiFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont monospacedDigitFont(int pixelSize, QFont::Weight weight)
{
    QFont f = font(pixelSize, weight);
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), uiFamily});
    return f;
}

void applyApplicationLook(QApplication& app)
{
    // The factory returns null for an unavailable style, and the current style then stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setFont(font(13));
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Starts from the widget's own palette and leaves the Disabled group alone, so disabled text
    // keeps its own colour.
    QPalette p = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, color);
    widget->setPalette(p);
}

} // namespace pardella::theme
