/*
 * Builds the panel shown while no image is displayed: a symbol, two titles, three numbered steps
 * and two buttons, stacked in one centred column. Small helpers create the symbols, labels and
 * step rows, and the constructor arranges them. The buttons are wired straight to the model, so
 * the panel keeps no state of its own beyond its widgets. Its paintEvent draws only the card
 * behind them.
 */
#include "CanvasWelcomePanel.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include "model/PardellaViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace pardella {

namespace {

// A symbol drawn at a fixed size.
class SymbolLabel final : public QWidget {
public:
    SymbolLabel(QString name, int side, QColor tint, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), tint_(tint)
    {
        // A plain QWidget has no size hint of its own, so the fixed size is what makes the layouts
        // reserve room for the symbol.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(rect()), name_, tint_);
    }

private:
    QString name_;
    QColor tint_;
};

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Stops QLabel from guessing the format, so text that resembles markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    theme::setTextColor(label, color);
    return label;
}

QWidget* step(int number, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The number selects the symbol by name: 2 gives "2.circle.fill".
    layout->addWidget(new SymbolLabel(QStringLiteral("%1.circle.fill").arg(number), 15, theme::secondaryColor(), row));
    layout->addWidget(textLabel(text, theme::font(theme::subheadlineSize), theme::secondaryColor(), row));
    // Takes up the spare width, keeping symbol and text together at the left when the row is wider
    // than its content.
    layout->addStretch();
    return row;
}

} // namespace

CanvasWelcomePanel::CanvasWelcomePanel(PardellaViewModel* model, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(17);
    column->setAlignment(Qt::AlignHCenter);

    column->addWidget(new SymbolLabel(QStringLiteral("viewfinder"), 42, theme::accentColor(), this), 0,
                      Qt::AlignHCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(textLabel(QStringLiteral("开始保护你的图片"), theme::font(theme::title2Size, QFont::DemiBold),
                                theme::primaryColor(), this),
                      0, Qt::AlignHCenter);
    titles->addWidget(textLabel(QStringLiteral("所有处理都在本机完成，原图不会上传"), theme::calloutFont(),
                                theme::secondaryColor(), this),
                      0, Qt::AlignHCenter);
    column->addLayout(titles);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(10);
    steps->addWidget(step(1, QStringLiteral("打开图片，或将图片拖入窗口"), this));
    steps->addWidget(step(2, QStringLiteral("识别隐私信息，检查并调整区域"), this));
    steps->addWidget(step(3, QStringLiteral("添加防盗水印，复制或导出"), this));
    // The rows get a widget of their own so that they share one left edge while the block as a
    // whole is centred; centring them singly would give a ragged edge.
    auto* stepsBox = new QWidget(this);
    stepsBox->setLayout(steps);
    // A layout set on a widget takes the style's default margins, which would add space around the
    // steps.
    steps->setContentsMargins(0, 0, 0, 0);
    column->addWidget(stepsBox, 0, Qt::AlignHCenter);

    open_ = new QPushButton(symbolIcon(QStringLiteral("photo.badge.plus"), Qt::white), QStringLiteral("打开图片"), this);
    paste_ = new QPushButton(symbolIcon(QStringLiteral("clipboard"), theme::primaryColor()), QStringLiteral("粘贴截图"),
                             this);
    // The prominent button: filled with the accent colour.
    const QColor accent = theme::accentColor();
    // The second colour, used while pressed, is the accent with its brightness divided by 1.15.
    // Both are written into the style sheet as fixed values when the panel is built.
    open_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                        " padding: 5px 12px; } QPushButton:pressed { background: %2; }")
                             .arg(accent.name(), accent.darker(115).name()));
    for (QPushButton* button : {open_, paste_}) {
        button->setFont(theme::font(theme::systemSize));
        // Clicking a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    buttons->addWidget(open_);
    buttons->addWidget(paste_);
    column->addLayout(buttons);
    // Works only after addLayout, because the column looks for the item among those it already
    // holds.
    column->setAlignment(buttons, Qt::AlignHCenter);

    connect(open_, &QPushButton::clicked, model, &PardellaViewModel::openImage);
    connect(paste_, &QPushButton::clicked, model, &PardellaViewModel::pasteImage);
}

void CanvasWelcomePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half point inset keeps the outline, 1 wide, inside the widget: on a panel 552 wide its
    // centre line runs from 0.5 to 551.5 and the stroke covers 0 to 552.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withAlpha(theme::windowBackgroundColor().lighter(103), 0.75));
    painter.drawRoundedRect(card, 22, 22);
    QPen dashed(theme::withAlpha(theme::secondaryColor(), 0.24), 1);
    // Dash lengths count in pen widths; at width 1 that is 7 points drawn and 5 left open.
    dashed.setDashPattern({7, 5});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, 22, 22);
}

} // namespace pardella
