// Colours and fonts shared by the window's views: one accent colour, the text styles in
// logical pixels, and the application-wide look (Fusion, the CJK family set explicitly).
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QAbstractButton;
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

// Prominent buttons: the accent fill with white text while they can be pressed. While
// disabled (busy detecting, say) they keep their title as readable as body text: a pale
// accent tint with a hairline in place of the fill, and the text in the primary colour.
struct ProminentLook {
    QColor fill;
    QColor outline; // transparent while enabled
    QColor text;
};
ProminentLook prominentLook(bool enabled);

// Text styles, sizes in logical pixels.
inline constexpr int title2Size = 17;
inline constexpr int calloutSize = 12;
inline constexpr int systemSize = 12;
inline constexpr int subheadlineSize = 11;
inline constexpr int captionSize = 10;
inline constexpr int caption2Size = 10;

inline const QString uiFamily = QStringLiteral("Noto Sans CJK SC");

// The weight of an installed face of `family` that stands in for `weight`, chosen as CSS
// does: the weight itself if installed; for 400...500 then the heavier faces up to 500,
// the lighter ones, then the heavier; below 400 the lighter first; above 500 the heavier
// first. So medium is Medium (with fonts-noto-cjk-extra) and semibold, which Noto Sans CJK
// lacks, is Bold. `weight` itself when the family has no faces. Any thread.
QFont::Weight nearestInstalledWeight(const QString& family, QFont::Weight weight);

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
inline QFont calloutFont() { return font(calloutSize); }
inline QFont subheadlineSemibold() { return font(subheadlineSize, QFont::DemiBold); }
inline QFont captionFont() { return font(captionSize); }
inline QFont caption2Font() { return font(caption2Size); }

// Digits of equal width for counts and sizes, in the UI's own family: the figures of Noto
// Sans CJK are tabular by default (and its zero has no slash), so no monospaced family,
// whose letters and blanks are all one width, is needed.
QFont monospacedDigitFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Fusion style, the UI family as the application font.
void applyApplicationLook(QApplication& app);

// Sets the text colour of a widget's palette (foreground roles).
void setTextColor(QWidget* widget, const QColor& color);

} // namespace pardella::theme

#include <QPushButton>
#include <QTimer>

namespace pardella {

// One line of plain text that shrinks its font down to `minimumScale` of its size and then
// elides at the end, instead of widening its parent.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setMinimumScale(qreal scale);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    qreal minimumScale_ = 1.0;
    QColor color_;
};

// A compact push button drawn the same on every desktop: bordered (a faint rounded fill
// with a hairline) or prominent (accent fill, white text). Sizes follow the control sizes.
class BorderedButton : public QPushButton {
    Q_OBJECT
public:
    enum class Size { mini, small, regular, large };

    BorderedButton(const QString& text, Size size, bool prominent = false, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    // The content starts at the leading edge instead of the centre.
    void setLeadingContent(bool leading);
    // A small spinning indicator stands in front of the text while busy.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int height_() const;
    int iconSide() const;

    Size size_;
    bool prominent_;
    bool leading_ = false;
    bool busy_ = false;
    QString symbol_;
    QTimer spin_;
    int spinStep_ = 0;
};

// Draws a spinner of `side` pixels at `rect`; `step` turns it.
void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color, int step);

// Draws the keyboard focus ring of a control whose body is the rounded `rect` with corner
// `radius`: a 1.5 px outline `inset` pixels inside it. The painter's state is kept.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, qreal inset = 1,
                    const QColor& color = theme::accentAlpha(0.6));

// Draws the body of a bordered button over its whole rectangle: dimmed while pressed or
// disabled (the opacity stays set on `painter`), filled with the accent colour when
// prominent or bordered on the control background otherwise, with a focus ring on a
// focused button.
void paintBorderedButtonBody(QPainter& painter, const QAbstractButton& button, qreal radius, bool prominent);

} // namespace pardella
