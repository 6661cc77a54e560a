/*
 * Shows the redaction styles as selectable rows and passes a click to the model. A row does not
 * mark itself when clicked: the model's selectedStyleChanged signal runs StylePicker::refresh,
 * which sets the mark on every row from the model's current style. Each row takes its symbol and
 * texts from styleOptionText and paints its own body behind the child widgets.
 */
#include "StylePicker.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "model/PardellaViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pardella {

StyleOptionText styleOptionText(RedactionStyle style)
{
    switch (style) {
    case RedactionStyle::smartSolidFill:
        return {QStringLiteral("paintbrush.pointed.fill"), QStringLiteral("智能融底色块"),
                QStringLiteral("贴合四周光影色彩自然遮盖，纯色截图接近隐形")};
    case RedactionStyle::gaussianBlur:
        return {QStringLiteral("drop.halffull"), QStringLiteral("高斯模糊"), QStringLiteral("柔和模糊文字和图像细节")};
    case RedactionStyle::pixelate:
        return {QStringLiteral("square.grid.3x3.fill"), QStringLiteral("像素马赛克"),
                QStringLiteral("像素化遮挡，适合二维码与证件号")};
    }
    // Reached only by a value outside the enumerators above; the row would then have empty texts.
    return {};
}

namespace {

// The 28 x 28 tile behind a style's symbol.
class IconTile : public QWidget {
public:
    IconTile(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accentAlpha(0.11));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        paintSymbol(p, QRectF(6, 6, 16, 16), symbol_, theme::accentColor());
    }

private:
    QString symbol_;
};

} // namespace

StyleOptionRow::StyleOptionRow(RedactionStyle style, QWidget* parent) : QAbstractButton(parent), style_(style)
{
    const StyleOptionText text = styleOptionText(style);
    // paintEvent does not draw this text, the labels do; it gives assistive tools a name for the
    // button.
    setText(text.title);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab and chosen with Space; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(10);
    auto* tile = new IconTile(text.symbol, this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(text.title, this);
    title->setFont(theme::subheadlineSemibold());
    auto* description = new QLabel(text.description, this);
    description->setFont(theme::captionFont());
    description->setWordWrap(true);
    theme::setTextColor(description, theme::secondaryColor());
    texts->addWidget(title);
    texts->addWidget(description);
    check_ = new QLabel(this);
    check_->setPixmap(symbolIcon(QStringLiteral("checkmark.circle.fill"), theme::accentColor())
                          .pixmap(QSize(16, 16), devicePixelRatioF()));
    // Hidden to match selected_ starting as false, since setSelected returns early when the value
    // is unchanged.
    check_->hide();
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(check_, 0, Qt::AlignVCenter);
    // The row itself receives the mouse events over the tile and labels. The loop covers existing
    // children only, so it has to follow their creation.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StyleOptionRow::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    check_->setVisible(selected);
    update();
}

void StyleOptionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        p.setOpacity(0.8);
    p.setBrush(selected_ ? theme::accentAlpha(0.10) : theme::primaryAlpha(0.03));
    p.setPen(QPen(selected_ ? theme::accentAlpha(0.45) : theme::primaryAlpha(0.07), 1));
    // The inset puts the 1 wide outline on whole pixels: a row 300 wide gets edges at 0.5 and
    // 299.5, so the stroke covers 0 to 1 and 299 to 300.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(body, 10, 10);
    if (hasFocus())
        paintFocusRing(p, body, 10);
}

StylePicker::StylePicker(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (RedactionStyle style : allRedactionStyles) {
        auto* row = new StyleOptionRow(style, this);
        // The enumerator's value is the index, so the styles must run from 0 to 2 and all be in
        // allRedactionStyles: refresh uses each of the three entries without a null check.
        rows_[size_t(style)] = row;
        layout->addWidget(row);
        // Also for the style already chosen: the model renders again.
        connect(row, &QAbstractButton::clicked, model_, [this, style] { model_->selectStyle(style); });
    }
    connect(model_, &PardellaViewModel::selectedStyleChanged, this, &StylePicker::refresh);
    refresh();
}

void StylePicker::refresh()
{
    // Rows whose state stays the same return early, so a change of style repaints just the old and
    // the new row.
    for (StyleOptionRow* row : rows_)
        row->setSelected(row->style() == model_->selectedStyle());
}

} // namespace pardella
