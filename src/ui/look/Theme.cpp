/*
 * Supplies the colours and fonts the widgets draw with, sets up the application, and implements an
 * eliding label and a push button along with their painting helpers. Apart from the accent, the
 * base colours are read from the application palette at each call, so they need a QApplication and
 * follow palette changes. Fonts are matched to the weights installed for the family. The button's
 * paint event runs the body helper first, which leaves its opacity on the painter for the icon and
 * text that follow.
 */
#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace pardella::theme {

QColor accentColor() { return QColor(0x1F, 0x6F, 0xEB); }

// Scales the alpha the colour already has instead of replacing it, so calls compound: 0.5 applied
// to a colour at 0.5 gives 0.25.
QColor withAlpha(QColor color, double opacity)
{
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

ProminentLook prominentLook(bool enabled)
{
    // The transparent outline makes paintBorderedButtonBody draw without a pen. The disabled look
    // cannot keep white text, because its fill is only a faint 0.16 of the accent.
    if (enabled)
        return {accentColor(), QColor(Qt::transparent), QColor(Qt::white)};
    return {accentAlpha(0.16), accentAlpha(0.45), primaryColor()};
}

QFont::Weight nearestInstalledWeight(const QString& family, QFont::Weight weight)
{
    // The faces of a family do not change while the program runs.
    static std::mutex mutex;
    static std::map<QString, std::vector<int>> installed;
    std::vector<int> weights;
    {
        // Guards the shared map only; the weights are copied out so that the search below runs
        // without the lock. A family with no faces is stored as an empty list and not queried
        // again.
        std::lock_guard lock(mutex);
        auto it = installed.find(family);
        if (it == installed.end()) {
            std::vector<int> found;
            for (const QString& style : QFontDatabase::styles(family))
                found.push_back(QFontDatabase::weight(family, style));
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            it = installed.emplace(family, std::move(found)).first;
        }
        weights = it->second;
    }
    // With nothing to choose from, the request passes through unchanged. This also protects the
    // final dereference: once there is a face, it lies either below the wanted weight or not, so
    // one of the two searches finds it.
    if (weights.empty())
        return weight;
    const int wanted = weight;
    auto heavier = [&](int limit) -> std::optional<int> { // lightest face in [wanted, limit]
        auto it = std::lower_bound(weights.begin(), weights.end(), wanted);
        return it != weights.end() && *it <= limit ? std::optional(*it) : std::nullopt;
    };
    auto lighter = [&]() -> std::optional<int> { // heaviest face below wanted
        auto it = std::lower_bound(weights.begin(), weights.end(), wanted);
        return it != weights.begin() ? std::optional(*std::prev(it)) : std::nullopt;
    };
    std::optional<int> chosen;
    // With faces 400 and 700, a wish for 500 finds nothing from 500 to 500 and then falls back to
    // 400 rather than jumping to 700.
    if (wanted >= 400 && wanted <= 500)
        chosen = heavier(500);
    if (!chosen && wanted <= 500)
        chosen = lighter();
    // Weights above 500 get here first: with faces 400 and 700, 600 becomes 700, while 900 finds
    // nothing heavier and drops to 700 in the next step.
    if (!chosen)
        chosen = heavier(std::numeric_limits<int>::max());
    if (!chosen)
        chosen = lighter();
    return QFont::Weight(*chosen);
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f(uiFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(nearestInstalledWeight(uiFamily, weight));
    return f;
}

QFont monospacedDigitFont(int pixelSize, QFont::Weight weight) { return font(pixelSize, weight); }

void applyApplicationLook(QApplication& app)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setFont(font(13));
    // The program speaks Chinese whatever the desktop's language: the texts Qt draws itself
    // (the file dialogs, the question before replacing a file, the buttons of message
    // boxes, the context menu of text fields) come in Chinese as well. Without the
    // translation files they stay in English.
    auto* qtTexts = new QTranslator(&app);
    // An installed translator must stay alive, so the application is its parent; one that fails to
    // load is deleted at once.
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTexts);
    else
        delete qtTexts;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    // The Disabled group is left alone, so a disabled widget keeps the text colour it had for that
    // state.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, color);
    widget->setPalette(p);
}

} // namespace pardella::theme

#include "Symbols.h"

#include <QPainter>

namespace pardella {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void ElidedLabel::setMinimumScale(qreal scale)
{
    // The upper bound of 1.0 makes the loop in paintEvent try at least the full size.
    minimumScale_ = std::clamp<qreal>(scale, 0.1, 1.0);
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text_) + 1, fm.height());
}

// Lets a layout squeeze the label well below its text width; paintEvent then shrinks and elides.
QSize ElidedLabel::minimumSizeHint() const { return QSize(10, QFontMetrics(font()).height()); }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    // pixelSize() is -1 for a font set in points, in which case the scaling is done in points.
    const qreal fullSize = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    const bool pixels = f.pixelSize() > 0;
    // Shrink in small steps until the text fits or the minimum scale is reached.
    for (qreal scale = 1.0; scale >= minimumScale_ - 1e-9; scale -= 0.02) {
        // Each trial starts from the full size, so rounding does not pile up. At 13 pixels and a
        // minimum scale of 0.8 the sizes run from 13 down to 10 (10.4 rounded down); the 1e-9 in
        // the loop condition keeps that last step despite inexact sums of 0.02.
        QFont trial = f;
        if (pixels)
            trial.setPixelSize(std::max(1, int(std::floor(fullSize * scale))));
        else
            trial.setPointSizeF(fullSize * scale);
        f = trial;
        if (QFontMetrics(f).horizontalAdvance(text_) <= width())
            break;
    }
    p.setFont(f);
    p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    // Text that fits comes back unchanged, so the ellipsis appears only if the smallest size was
    // still too wide.
    const QString shown = QFontMetrics(f).elidedText(text_, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

namespace {
int fontSizeFor(BorderedButton::Size size)
{
    switch (size) {
    case BorderedButton::Size::mini: return theme::captionSize;
    case BorderedButton::Size::small: return theme::captionSize + 1;
    case BorderedButton::Size::regular: return 12;
    case BorderedButton::Size::large: return 13;
    }
    return 12;
}
} // namespace

BorderedButton::BorderedButton(const QString& text, Size size, bool prominent, QWidget* parent)
    : QPushButton(text, parent), size_(size), prominent_(prominent)
{
    setFont(theme::font(fontSizeFor(size), prominent ? QFont::DemiBold : QFont::Normal));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    spin_.setInterval(80);
    // Twelve steps of 80 ms make one turn in 0.96 s.
    connect(&spin_, &QTimer::timeout, this, [this] {
        spinStep_ = (spinStep_ + 1) % 12;
        update();
    });
}

void BorderedButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void BorderedButton::setLeadingContent(bool leading)
{
    leading_ = leading;
    update();
}

void BorderedButton::setBusy(bool busy)
{
    // A repeated call must not restart the running timer, which would delay its next step.
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy)
        spin_.start();
    else
        spin_.stop();
    updateGeometry();
    update();
}

int BorderedButton::height_() const
{
    switch (size_) {
    case Size::mini: return 18;
    case Size::small: return 22;
    case Size::regular: return 26;
    case Size::large: return 32;
    }
    return 26;
}

int BorderedButton::iconSide() const { return int(fontSizeFor(size_) * 1.25); }

QSize BorderedButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int width = fm.horizontalAdvance(text()) + (size_ == Size::mini ? 14 : 20);
    // Spinner and symbol share one slot, so a button with a symbol keeps its width when it turns
    // busy, while one without grows. Leading content fits too: at the large size the 12 pixels
    // before the icon and 8 after it use 20 of the 25 spare ones.
    if (busy_ || !symbol_.isEmpty())
        width += iconSide() + 5;
    return QSize(width, height_());
}

QSize BorderedButton::minimumSizeHint() const { return sizeHint(); }

void BorderedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBorderedButtonBody(p, *this, size_ == Size::mini ? 4 : size_ == Size::large ? 7 : 5, prominent_);

    const QColor foreground = prominent_ ? theme::prominentLook(isEnabled()).text : theme::primaryColor();
    const QFontMetrics fm(font());
    const int icon = (busy_ || !symbol_.isEmpty()) ? iconSide() : 0;
    const int gap = icon ? (leading_ ? 8 : 5) : 0;
    const int contentWidth = icon + gap + fm.horizontalAdvance(text());
    const qreal x = leading_ ? (size_ == Size::large ? 12 : 8) : (width() - contentWidth) / 2.0;
    const QRectF iconRect(x, (height() - icon) / 2.0, icon, icon);
    if (busy_)
        paintSpinner(p, iconRect, foreground, spinStep_);
    else if (icon)
        paintSymbol(p, iconRect, symbol_, foreground);
    p.setPen(foreground);
    p.setFont(font());
    p.drawText(QRectF(x + icon + gap, 0, width() - x - icon - gap, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text(), Qt::ElideRight, int(width() - x - icon - gap)));
}

void paintBorderedButtonBody(QPainter& p, const QAbstractButton& button, qreal radius, bool prominent)
{
    qreal opacity = button.isDown() ? 0.7 : 1.0;
    // A disabled prominent button changes its colours instead of fading (see prominentLook).
    if (!button.isEnabled() && !prominent)
        opacity *= 0.4;
    p.setOpacity(opacity);
    // Half a pixel inwards puts the 1-pixel outline on pixel centres, where it stays sharp and
    // inside the widget.
    const QRectF r = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (prominent) {
        const theme::ProminentLook look = theme::prominentLook(button.isEnabled());
        p.setPen(look.outline.alpha() > 0 ? QPen(look.outline, 1) : QPen(Qt::NoPen));
        p.setBrush(look.fill);
    } else {
        p.setPen(QPen(theme::primaryAlpha(0.16), 1));
        p.setBrush(theme::withAlpha(theme::controlBackgroundColor(), 0.9));
    }
    p.drawRoundedRect(r, radius, radius);
    // On the accent fill an accent ring would not show: a light one inside the edge.
    if (button.hasFocus() && prominent)
        paintFocusRing(p, r, radius, 2, QColor(255, 255, 255, 220));
    else if (button.hasFocus())
        paintFocusRing(p, r, radius);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, qreal inset, const QColor& color)
{
    painter.save();
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks with the rectangle to keep the ring parallel to the outline: radius 5
    // with inset 2 gives 3.
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.restore();
}

void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect.center();
    const qreal outer = std::min(rect.width(), rect.height()) / 2;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 12; ++i) {
        QColor spoke = color;
        // At step 3, spoke 3 has remainder 0 and factor 0.2, while spoke 2 has remainder 11 and
        // factor 1.0, so each step moves the bright end one spoke on. Adding 12 keeps the
        // remainder from going negative for the steps 0 to 11 that the button's timer produces.
        spoke.setAlphaF(float(color.alphaF() * (0.2 + 0.8 * (((i - step + 12) % 12) / 11.0))));
        painter.setPen(QPen(spoke, std::max<qreal>(1.2, outer * 0.22), Qt::SolidLine, Qt::RoundCap));
        // Spokes are 30 degrees apart and run clockwise from the top, because y grows downwards.
        const qreal angle = i * M_PI / 6;
        painter.drawLine(QPointF(c.x() + inner * std::sin(angle), c.y() - inner * std::cos(angle)),
                         QPointF(c.x() + outer * 0.92 * std::sin(angle), c.y() - outer * 0.92 * std::cos(angle)));
    }
    painter.restore();
}

} // namespace pardella
