/*
 * Shows the redaction regions as editable rows and keeps them in step with the model. Clicks only
 * call the model; nothing here changes its own state in answer to one. The model's signals lead to
 * RegionListSection::refresh, which matches rows to regions by id, reuses, creates or drops rows,
 * and hands each region to RegionRow::setRegion for display. The helpers for symbol and title turn
 * a region's source into what the row shows.
 */
#include "RegionList.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "model/PardellaViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace pardella {

QString regionIconName(const RedactionRegion& region)
{
    if (region.source.isManual())
        return QStringLiteral("rectangle.dashed");
    return QString::fromUtf8(systemImage(region.source.category).data(),
                             qsizetype(systemImage(region.source.category).size()));
}

QString regionTitle(const RedactionRegion& region)
{
    return region.source.isManual() ? QStringLiteral("手动添加区域") : title(region.source.category);
}

namespace {

QToolButton* plainSymbolButton(QWidget* parent, int iconSide)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(iconSide, iconSide));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    return button;
}

QPixmap symbolPixmap(const QString& name, const QColor& tint, int side, qreal dpr)
{
    return symbolIcon(name, tint).pixmap(QSize(side, side), dpr);
}

} // namespace

// Builds an empty row; title, icon and state appear with the first setRegion. The id stays fixed,
// and the click handlers pass it to the model instead of holding a region that may have been
// replaced.
RegionRow::RegionRow(PardellaViewModel* model, const QUuid& id, QWidget* parent)
    : QWidget(parent), model_(model), id_(id)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 5, 7, 5);
    layout->setSpacing(7);

    toggle_ = plainSymbolButton(this, 16);
    icon_ = new QLabel(this);
    icon_->setFixedWidth(14);
    icon_->setAlignment(Qt::AlignCenter);

    auto* texts = new QWidget(this);
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(1);
    title_ = new ElidedLabel(QString(), texts);
    title_->setFont(theme::font(theme::captionSize, QFont::Medium));
    preview_ = new ElidedLabel(QString(), texts);
    preview_->setFont(theme::caption2Font());
    preview_->setColor(theme::secondaryColor());
    textLayout->addWidget(title_);
    textLayout->addWidget(preview_);
    // The ignored width hint keeps a long title or preview from widening the row. The stretch
    // factor below gives the texts the width left over by the other parts.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    state_ = new QLabel(this);
    state_->setFont(theme::caption2Font());
    theme::setTextColor(state_, theme::secondaryColor());
    remove_ = plainSymbolButton(this, 11);
    remove_->setIcon(symbolIcon(QStringLiteral("xmark"), theme::secondaryColor()));
    remove_->setToolTip(QStringLiteral("删除"));

    layout->addWidget(toggle_);
    layout->addWidget(icon_);
    layout->addWidget(texts, 1);
    layout->addSpacing(2);
    layout->addWidget(state_);
    layout->addWidget(remove_);

    // The lambdas use this row, and the connections end with it because their senders are its
    // children. Naming the model as context also ends them when the model is destroyed.
    connect(toggle_, &QToolButton::clicked, model_, [this] { model_->toggleRegion(id_); });
    connect(remove_, &QToolButton::clicked, model_, [this] { model_->removeRegion(id_); });
}

void RegionRow::setRegion(const RedactionRegion& region)
{
    // The first call always passes, as shown_ is still empty. After that an equal region returns
    // here, so a refresh caused by one region does not render the icons of all the others again.
    if (shown_ && *shown_ == region)
        return;
    shown_ = region;
    toggleSymbol_ = region.isEnabled ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    toggle_->setIcon(symbolIcon(toggleSymbol_, region.isEnabled ? theme::accentColor() : theme::secondaryColor()));
    iconName_ = regionIconName(region);
    icon_->setPixmap(symbolPixmap(iconName_, theme::secondaryColor(), 13, devicePixelRatioF()));
    title_->setText(regionTitle(region));
    // For a source that is not automatic the text is cleared as well as hidden, so previewText()
    // returns nothing left over and the hidden label takes no height.
    preview_->setText(region.source.isAuto() ? region.source.preview : QString());
    preview_->setVisible(region.source.isAuto());
    state_->setText(region.isEnabled ? QStringLiteral("打码") : QStringLiteral("放行"));
}

QString RegionRow::titleText() const { return title_->text(); }
QString RegionRow::previewText() const { return preview_->text(); }
// isHidden() asks about the label itself, whereas isVisible() would also be false while the page
// or window around it is not shown.
bool RegionRow::hasPreviewLine() const { return !preview_->isHidden(); }
QString RegionRow::stateText() const { return state_->text(); }

void RegionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::primaryAlpha(0.035));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

RegionListSection::RegionListSection(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("识别区域"), this);
    heading->setFont(theme::subheadlineSemibold());
    count_ = new QLabel(this);
    count_->setFont(theme::monospacedDigitFont(theme::captionSize));
    theme::setTextColor(count_, theme::secondaryColor());
    enableAll_ = new BorderedButton(QStringLiteral("全选"), BorderedButton::Size::mini, false, this);
    disableAll_ = new BorderedButton(QStringLiteral("全放行"), BorderedButton::Size::mini, false, this);
    header->addWidget(heading);
    header->addWidget(count_);
    header->addStretch(1);
    header->addWidget(enableAll_);
    header->addWidget(disableAll_);
    layout->addLayout(header);

    hint_ = new QLabel(QStringLiteral("运行识别，或在图片上拖动添加区域"), this);
    hint_->setFont(theme::captionFont());
    hint_->setWordWrap(true);
    hint_->setContentsMargins(0, 5, 0, 5);
    theme::setTextColor(hint_, theme::secondaryColor());
    layout->addWidget(hint_);

    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(5);
    layout->addWidget(rowsBox_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    undo_ = new BorderedButton(QStringLiteral("撤销手绘"), BorderedButton::Size::small, false, this);
    undo_->setSymbol(QStringLiteral("arrow.uturn.backward"));
    clearManual_ = new BorderedButton(QStringLiteral("清空手绘"), BorderedButton::Size::small, false, this);
    clearManual_->setSymbol(QStringLiteral("xmark.circle"));
    footer->addWidget(undo_);
    footer->addWidget(clearManual_);
    footer->addStretch(1);
    layout->addLayout(footer);

    connect(enableAll_, &QPushButton::clicked, model_, [this] { model_->setAllRegionsEnabled(true); });
    connect(disableAll_, &QPushButton::clicked, model_, [this] { model_->setAllRegionsEnabled(false); });
    connect(undo_, &QPushButton::clicked, model_, [this] { model_->undoLastManualRegion(); });
    connect(clearManual_, &QPushButton::clicked, model_, [this] { model_->removeAllManualRegions(); });
    connect(model_, &PardellaViewModel::regionsChanged, this, &RegionListSection::refresh);
    connect(model_, &PardellaViewModel::canUndoManualChanged, this, &RegionListSection::refresh);
    // The signals report later changes only, so the present state is fetched once here.
    refresh();
}

QString RegionListSection::countText() const { return count_->text(); }
bool RegionListSection::showsHint() const { return !hint_->isHidden(); }

// Rows are kept by region id and updated in place: a region being dragged rewrites the
// list on every mouse move.
void RegionListSection::refresh()
{
    const std::vector<RedactionRegion>& regions = model_->regions();
    count_->setText(QString::number(regions.size()));
    hint_->setVisible(regions.empty());
    rowsBox_->setVisible(!regions.empty());
    undo_->setEnabled(model_->canUndoManual());

    std::vector<RegionRow*> order;
    order.reserve(regions.size());
    QHash<QUuid, RegionRow*> kept;
    for (const RedactionRegion& region : regions) {
        // A repeated id is shown once, by its first region. A second pass would find the row
        // already taken, create another and overwrite the first in kept.
        if (kept.contains(region.id))
            continue;
        // Taking a row out leaves in rowsByID_ just the rows without a region. With rows A, B, C
        // and regions C, A, D, the rows C and A are reused, D is created and B is left over.
        RegionRow* row = rowsByID_.take(region.id);
        if (!row)
            row = new RegionRow(model_, region.id, rowsBox_);
        row->setRegion(region);
        kept.insert(region.id, row);
        order.push_back(row);
    }
    // What is left belongs to regions that are gone; one of them may be handling its click.
    for (RegionRow* gone : std::as_const(rowsByID_)) {
        // Deletion waits for the event loop, so the row is taken out of the layout and hidden now;
        // otherwise it would hold its place until then.
        rowsLayout_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    rowsByID_ = kept;
    // Pointers are compared, so a region that moved or was switched leaves the layout untouched. A
    // dropped row always makes the lists differ, which keeps order_ from holding a row that is
    // about to be deleted.
    if (order != order_) {
        // All rows leave the layout before the first is added back, because addWidget appends: the
        // order of the calls becomes the order on screen. For a new row the removal does nothing.
        for (RegionRow* row : order)
            rowsLayout_->removeWidget(row);
        for (RegionRow* row : order) {
            rowsLayout_->addWidget(row);
            row->show();
        }
        order_ = std::move(order);
    }
}

} // namespace pardella
