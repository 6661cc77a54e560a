// Colours and fonts shared by the window's views: one accent colour, the text styles in
// logical pixels, and the application-wide look (Fusion, the CJK family set explicitly).
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QApplication;
class QWidget;

namespace pardella::theme {

// The named accent colour "AccentColor".
QColor accentColor();

// Text colours from the application palette.
QColor primaryColor();
QColor secondaryColor();                // primary at opacity 0.5
QColor primaryAlpha(double opacity);    // primary at the given opacity
QColor accentAlpha(double opacity);     // accent at the given opacity
QColor separatorColor();
QColor windowBackgroundColor();
QColor controlBackgroundColor();
QColor withAlpha(QColor color, double opacity);

// Text styles, sizes in logical pixels.
inline constexpr int title2Size = 17;
inline constexpr int calloutSize = 12;
inline constexpr int systemSize = 12;
inline constexpr int subheadlineSize = 11;
inline constexpr int captionSize = 10;
inline constexpr int caption2Size = 10;

inline const QString uiFamily = QStringLiteral("Noto Sans CJK SC");

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
inline QFont calloutFont() { return font(calloutSize); }
inline QFont subheadlineSemibold() { return font(subheadlineSize, QFont::DemiBold); }
inline QFont captionFont() { return font(captionSize); }
inline QFont caption2Font() { return font(caption2Size); }

// Digits of equal width for counts (a monospaced family with the CJK family behind it).
QFont monospacedDigitFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Fusion style, the UI family as the application font.
void applyApplicationLook(QApplication& app);

// Sets the text colour of a widget's palette (foreground roles).
void setTextColor(QWidget* widget, const QColor& color);

} // namespace pardella::theme
