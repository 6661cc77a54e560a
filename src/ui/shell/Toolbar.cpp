/*
 * Draws the capsule buttons and arranges them in the three groups of the main toolbar. Buttons
 * either call the model directly or emit a signal for the owner to act on. State flows back
 * through the model's change signals into `refresh`, which sets titles, symbols and enabled states
 * from scratch. The groups are placed by hand rather than by a layout, so whatever changes a
 * button's width has to be followed by `layoutGroups`.
 */
#include "Toolbar.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "model/PardellaViewModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace pardella {

namespace {

constexpr int hPadding = 9;
constexpr int vPadding = 6;
// Together with `symbolSide` this is used by both `sizeHint` and `paintEvent`, so the measured
// width and the drawn label stay in step.
constexpr int iconTextSpacing = 5;
constexpr int symbolSide = 15;
constexpr int groupSpacing = 6;
// Used at both window edges and as the smallest gap between neighbouring groups.
constexpr int barMargin = 10;
constexpr int barHeight = 44;

QFont labelFont() { return theme::font(theme::systemSize, QFont::Medium); }

QWidget* makeGroup(QWidget* parent, std::initializer_list<QWidget*> buttons)
{
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(groupSpacing);
    // The buttons are created without a parent; adding them to the layout makes the group their
    // parent and owner.
    for (QWidget* button : buttons)
        layout->addWidget(button);
    return group;
}

} // namespace

ToolbarButton::ToolbarButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), prominent_(prominent)
{
    setText(title);
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, so pressing a tool does not take it from the
    // widget being worked in.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarButton::setSymbol(const QString& symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    update();
}

void ToolbarButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void ToolbarButton::setTitle(const QString& title)
{
    if (text() == title)
        return;
    setText(title);
    // The title is part of the size hint, so the enclosing layout has to measure the button again.
    updateGeometry();
    update();
}

QSize ToolbarButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // A title 60 wide in a font 16 high gives 18 + 15 + 5 + 60 = 98 by 12 + 16 = 28.
    return QSize(hPadding * 2 + symbolSide + iconTextSpacing + fm.horizontalAdvance(text()),
                 vPadding * 2 + std::max(symbolSide, fm.height()));
}

bool ToolbarButton::hitButton(const QPoint& pos) const
{
    // Only the capsule takes clicks, not the corners of the rectangle around it. On a button 98 by
    // 28 the radius is 14, so a press at (1, 1) misses.
    const QRectF r = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return capsule.contains(pos);
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal opacity = isDown() ? 0.65 : 1.0;
    // The prominent button's title is the only progress text while detection runs: disabled,
    // it changes colours instead of fading (see prominentLook).
    if (!isEnabled() && !prominent_)
        opacity *= 0.4;
    // Applies to all the drawing that follows, capsule and label alike.
    p.setOpacity(opacity);

    const theme::ProminentLook look = theme::prominentLook(isEnabled());
    // Prominent wins over selected, so a selected state on a prominent button would not show.
    const QColor fill = prominent_ ? look.fill : selected_ ? theme::accentAlpha(0.14) : theme::primaryAlpha(0.06);
    const QColor foreground = prominent_ ? look.text : selected_ ? theme::accentColor() : theme::primaryColor();
    const QRectF r = rect();
    p.setPen(prominent_ && look.outline.alpha() > 0 ? QPen(look.outline, 1) : QPen(Qt::NoPen));
    p.setBrush(fill);
    // A pen is centred on its path, so half of a 1 wide outline would fall outside the widget. The
    // inset of 0.5 on each side keeps it whole.
    const QRectF body = p.pen().style() == Qt::NoPen ? r : r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(body, body.height() / 2, body.height() / 2);

    const QFontMetrics fm(font());
    const int contentWidth = symbolSide + iconTextSpacing + fm.horizontalAdvance(text());
    // Centres symbol and title as one block. At the hinted width of 98 with a content of 80, x is
    // 9, which is `hPadding`.
    const qreal x = (r.width() - contentWidth) / 2;
    paintSymbol(p, QRectF(x, (r.height() - symbolSide) / 2, symbolSide, symbolSide), symbol_, foreground);
    p.setPen(foreground);
    p.setFont(font());
    p.drawText(QRectF(x + symbolSide + iconTextSpacing, 0, r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

MainToolbar::MainToolbar(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    open_ = new ToolbarButton(QStringLiteral("打开图片"), QStringLiteral("photo.on.rectangle"), false);
    paste_ = new ToolbarButton(QStringLiteral("粘贴截图"), QStringLiteral("doc.on.clipboard"), false);
    composer_ = new ToolbarButton(QStringLiteral("正反面拼页"), QStringLiteral("rectangle.split.2x1"), false);
    batch_ = new ToolbarButton(QStringLiteral("批量处理"), QStringLiteral("square.stack.3d.up"), false);
    detect_ = new ToolbarButton(QStringLiteral("一键识别打码"), QStringLiteral("wand.and.stars"), true);
    watermark_ = new ToolbarButton(QStringLiteral("加防盗水印"), QStringLiteral("seal"), false);
    copy_ = new ToolbarButton(QStringLiteral("复制成图"), QStringLiteral("doc.on.doc"), false);
    export_ = new ToolbarButton(QStringLiteral("导出保存"), QStringLiteral("square.and.arrow.down"), false);
    sidebar_ = new ToolbarButton(QStringLiteral("收起侧栏"), QStringLiteral("sidebar.trailing"), false);

    leading_ = makeGroup(this, {open_, paste_});
    centre_ = makeGroup(this, {composer_, batch_, detect_, watermark_});
    trailing_ = makeGroup(this, {copy_, export_, sidebar_});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);

    // The keys of these commands belong to the menu actions; the buttons call the model.
    connect(open_, &QAbstractButton::clicked, model_, [this] { model_->openImage(); });
    connect(paste_, &QAbstractButton::clicked, model_, [this] { model_->pasteImage(); });
    connect(composer_, &QAbstractButton::clicked, this, &MainToolbar::composerRequested);
    connect(batch_, &QAbstractButton::clicked, this, &MainToolbar::batchRequested);
    connect(detect_, &QAbstractButton::clicked, model_, [this] {
        // The page is switched before detection starts, so the privacy page is already chosen when
        // results or progress arrive.
        model_->setInspectorPage(InspectorPage::privacy);
        model_->runDetection();
    });
    connect(watermark_, &QAbstractButton::clicked, model_, [this] { model_->enableWatermark(); });
    connect(copy_, &QAbstractButton::clicked, model_, [this] { model_->copyCleanImage(); });
    connect(export_, &QAbstractButton::clicked, model_, [this] { model_->exportCleanImage(); });
    connect(sidebar_, &QAbstractButton::clicked, this, &MainToolbar::sidebarToggleRequested);

    // The four signals share one signature, which is what lets a single loop connect them.
    // `refresh` reads all the state anew, so it need not know which one fired.
    for (auto signal : {&PardellaViewModel::baseImageChanged, &PardellaViewModel::isDetectingChanged,
                        &PardellaViewModel::isWorkingOnExportChanged, &PardellaViewModel::watermarkChanged})
        connect(model_, signal, this, &MainToolbar::refresh);
    // Sets the initial state, as no signal has fired yet; without an image this disables the
    // detection, watermark, copy and export buttons.
    refresh();
}

void MainToolbar::refresh()
{
    const bool hasImage = !model_->baseImage().isNull();
    const bool detecting = model_->isDetecting();
    const bool exporting = model_->isWorkingOnExport();
    const bool watermarkOn = model_->watermark().isEnabled;

    detect_->setTitle(detecting ? QStringLiteral("正在识别…") : QStringLiteral("一键识别打码"));
    // Disabled while a run is under way, so this button cannot start a second one.
    detect_->setEnabled(hasImage && !detecting);
    watermark_->setSymbol(watermarkOn ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("seal"));
    watermark_->setSelected(watermarkOn);
    watermark_->setEnabled(hasImage);
    copy_->setEnabled(hasImage && !exporting);
    export_->setEnabled(hasImage && !exporting);
    // The detection title has just changed length, perhaps, and with it the width of the centre
    // group.
    layoutGroups();
}

void MainToolbar::setInspectorShown(bool shown)
{
    sidebar_->setTitle(shown ? QStringLiteral("收起侧栏") : QStringLiteral("显示侧栏"));
    layoutGroups();
}

QSize MainToolbar::minimumSizeHint() const
{
    // The four margins are the two window edges and the two gaps between the groups. Below this
    // width the centre group no longer fits between its neighbours.
    const int width = leading_->sizeHint().width() + centre_->sizeHint().width() + trailing_->sizeHint().width() +
                      4 * barMargin;
    return QSize(width, barHeight);
}

QSize MainToolbar::sizeHint() const { return minimumSizeHint(); }

void MainToolbar::resizeEvent(QResizeEvent*) { layoutGroups(); }

// Leading group at the left edge, trailing at the right, the tools centred in the window
// as long as they fit between the two.
void MainToolbar::layoutGroups()
{
    const int w = width(), h = height();
    auto place = [h](QWidget* group, int x) {
        // The hint is read at each placement, so a group takes its new width after a title change.
        const QSize size = group->sizeHint();
        group->setGeometry(x, (h - size.height()) / 2, size.width(), size.height());
    };
    const int lw = leading_->sizeHint().width();
    const int tw = trailing_->sizeHint().width();
    const int cw = centre_->sizeHint().width();
    place(leading_, barMargin);
    place(trailing_, w - barMargin - tw);
    // The leftmost start of the centre group, one margin after the leading group; `highest` is the
    // start that leaves one margin before the trailing group.
    const int lowest = barMargin * 2 + lw;
    const int highest = w - barMargin * 2 - tw - cw;
    // With w 1000, lw 200, tw 300 and cw 400, the centred start of 300 exceeds `highest`, 280, so
    // the group shifts left to 280. At w 1200 it stays centred at 400. When the groups do not all
    // fit, `highest` drops below `lowest` and the outer maximum keeps the gap after the leading
    // group.
    place(centre_, std::max(lowest, std::min((w - cw) / 2, highest)));
}

void MainToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::windowBackgroundColor());
    // Drawn after the background, which would otherwise cover this line on the bottom row.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::separatorColor());
}

} // namespace pardella
