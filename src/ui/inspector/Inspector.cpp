/*
 * Lays out the inspector column: a two-part page switch on top, a stack with the privacy and
 * watermark pages in scroll areas, and the export footer below. A click on the switch goes to the
 * model as an inspector page, and the model's signal brings it back to refreshPage(), which sets
 * both the switch and the stack. The tab titles take a separate path through refreshTabs(), driven
 * by changes to the regions and the watermark. Neither refresh writes to the model, so the round
 * trip ends there.
 */
#include "Inspector.h"

#include "DetectionSection.h"
#include "ExportFooter.h"
#include "RegionList.h"
#include "StylePicker.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "WatermarkPage.h"
#include "model/PardellaViewModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pardella {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, theme::separatorColor());
    line->setPalette(p);
    return line;
}

// The page sits in a column padded 14 at the sides and the bottom, 4 on top.
QScrollArea* scrolled(QWidget* page, QWidget* parent)
{
    // Created without a parent because setWidget() below makes the scroll area its owner, and the
    // page goes along as a child of the holder.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(14, 4, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(page);
    // Takes up the spare height, so a page shorter than the view stays at the top instead of being
    // stretched.
    layout->addStretch(1);
    holder->setAutoFillBackground(false);

    auto* area = new QScrollArea(parent);
    area->setWidget(holder);
    // Makes the holder follow the width of the view; the horizontal scroll bar is off, so wider
    // content could not be reached by it.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

// Puts a heading with an icon above `content` and takes the content over as its child, so the
// caller must not delete it separately. The divider is optional because the first section of a
// page has nothing above it to be divided from.
InspectorSection::InspectorSection(const QString& title, const QString& icon, bool showDivider, QWidget* content,
                                   QWidget* parent)
    : QWidget(parent), title_(title)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(10);
    if (showDivider) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 2);
        box->addWidget(divider(this));
        layout->addLayout(box);
    }
    auto* label = new QHBoxLayout;
    label->setSpacing(5);
    auto* iconLabel = new QLabel(this);
    // The icon is drawn for the pixel ratio of the screen, so its 14 by 14 size stays sharp on a
    // dense display.
    iconLabel->setPixmap(symbolIcon(icon, theme::secondaryColor()).pixmap(QSize(14, 14), devicePixelRatioF()));
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(theme::font(12, QFont::DemiBold));
    theme::setTextColor(titleLabel, theme::secondaryColor());
    label->addWidget(iconLabel);
    label->addWidget(titleLabel);
    label->addStretch(1);
    layout->addLayout(label);
    content->setParent(this);
    layout->addWidget(content);
}

PageSwitch::PageSwitch(QWidget* parent) : QWidget(parent)
{
    setFont(theme::font(12));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("工作区"));
}

void PageSwitch::setTitles(const QString& first, const QString& second)
{
    if (titles_[0] == first && titles_[1] == second)
        return;
    titles_[0] = first;
    titles_[1] = second;
    update();
}

// Does not emit chosen(), which is kept for mouse clicks. That lets refreshPage() set the segment
// from the model without the change being sent back to it.
void PageSwitch::setCurrent(int index)
{
    if (current_ == index)
        return;
    current_ = index;
    update();
}

QSize PageSwitch::sizeHint() const { return QSize(200, 26); }
QSize PageSwitch::minimumSizeHint() const { return QSize(100, 26); }

// The second segment takes the width left over from the halving, so an odd width leaves no gap: a
// widget 201 wide has 197 inside its 2 pixel border, split into 98 and 99.
QRect PageSwitch::segmentRect(int index) const
{
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const int half = inner.width() / 2;
    return index == 0 ? QRect(inner.left(), inner.top(), half, inner.height())
                      : QRect(inner.left() + half, inner.top(), inner.width() - half, inner.height());
}

void PageSwitch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const int index = segmentRect(1).contains(event->position().toPoint()) ? 1 : 0;
    // The segment moves at once and the signal follows, so a listener already finds the new state.
    // chosen() is emitted even when the segment was current before.
    setCurrent(index);
    emit chosen(index);
}

void PageSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::primaryAlpha(0.08));
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    for (int i = 0; i < 2; ++i) {
        const QRectF segment = segmentRect(i);
        if (i == current_) {
            p.setPen(Qt::NoPen);
            // A faint shadow, one pixel lower, is painted before the raised segment so that only
            // its lower edge shows.
            p.setBrush(QColor(0, 0, 0, 30));
            p.drawRoundedRect(segment.translated(0, 1), 5, 5);
            p.setBrush(theme::controlBackgroundColor());
            p.drawRoundedRect(segment, 5, 5);
        }
        QFont f = font();
        // The weight is changed on a copy, so the widget's own font stays the same for both
        // titles; the eliding below measures with this copy, because the heavier title is wider.
        f.setWeight(theme::nearestInstalledWeight(f.family(), i == current_ ? QFont::DemiBold : QFont::Normal));
        p.setFont(f);
        p.setPen(theme::primaryColor());
        p.drawText(segment, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(titles_[i], Qt::ElideRight, int(segment.width()) - 6));
    }
}

InspectorSidebar::InspectorSidebar(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    switch_ = new PageSwitch(this);
    auto* switchBox = new QVBoxLayout;
    switchBox->setContentsMargins(14, 14, 14, 10);
    switchBox->addWidget(switch_);
    layout->addLayout(switchBox);

    // These parts start without a parent; the sections and scroll areas they are placed in take
    // ownership, and the members remain plain pointers for later access.
    stylePicker_ = new StylePicker(model_);
    detection_ = new DetectionSection(model_);
    regionList_ = new RegionListSection(model_);
    privacyPage_ = new QWidget;
    auto* privacy = new QVBoxLayout(privacyPage_);
    privacy->setContentsMargins(0, 0, 0, 0);
    privacy->setSpacing(14);
    privacy->addWidget(new InspectorSection(QStringLiteral("打码效果"), QStringLiteral("paintbrush"), false,
                                            stylePicker_, privacyPage_));
    privacy->addWidget(new InspectorSection(QStringLiteral("智能识别"), QStringLiteral("wand.and.stars"), true,
                                            detection_, privacyPage_));
    privacy->addWidget(new InspectorSection(QStringLiteral("本图打码清单"), QStringLiteral("checklist"), true,
                                            regionList_, privacyPage_));
    watermarkPage_ = new WatermarkPage(model_, nullptr);

    stack_ = new QStackedWidget(this);
    privacyScroll_ = scrolled(privacyPage_, stack_);
    watermarkScroll_ = scrolled(watermarkPage_, stack_);
    stack_->addWidget(privacyScroll_);
    stack_->addWidget(watermarkScroll_);
    layout->addWidget(stack_, 1);

    layout->addWidget(divider(this));

    auto* footerBox = new QWidget(this);
    footerBox->setAutoFillBackground(true);
    QPalette fp = footerBox->palette();
    // Half transparent, so the window colour filled in by paintEvent() shows through.
    fp.setColor(QPalette::Window, theme::withAlpha(theme::controlBackgroundColor(), 0.5));
    footerBox->setPalette(fp);
    auto* footerLayout = new QVBoxLayout(footerBox);
    footerLayout->setContentsMargins(14, 14, 14, 14);
    footerLayout->setSpacing(7);
    footer_ = new ExportFooter(model_, footerBox);
    footerLayout->addWidget(footer_);
    layout->addWidget(footerBox);

    // The model is the context object and the switch is the sender, so the connection ends with
    // whichever is destroyed first. The handler does not turn the page itself; that waits for
    // inspectorPageChanged.
    connect(switch_, &PageSwitch::chosen, model_, [this](int index) {
        model_->setInspectorPage(index == 1 ? InspectorPage::watermark : InspectorPage::privacy);
    });
    connect(model_, &PardellaViewModel::inspectorPageChanged, this, &InspectorSidebar::refreshPage);
    // The page is refreshed for a new image too, because the watermark page is enabled only while
    // there is one.
    connect(model_, &PardellaViewModel::baseImageChanged, this, &InspectorSidebar::refreshPage);
    connect(model_, &PardellaViewModel::regionsChanged, this, &InspectorSidebar::refreshTabs);
    connect(model_, &PardellaViewModel::watermarkChanged, this, &InspectorSidebar::refreshTabs);
    // Shows the model's present state, since the connections above report later changes only.
    refreshTabs();
    refreshPage();
}

QWidget* InspectorSidebar::currentPage() const
{
    // The stack holds the scroll areas, not the pages, so the comparison uses the scroll area and
    // the result is the page inside it.
    return stack_->currentWidget() == watermarkScroll_ ? static_cast<QWidget*>(watermarkPage_) : privacyPage_;
}

void InspectorSidebar::refreshTabs()
{
    // Only enabled regions are counted: with three regions, one of them switched off, the title
    // ends in (2).
    qlonglong enabled = 0;
    for (const RedactionRegion& region : model_->regions())
        enabled += region.isEnabled ? 1 : 0;
    switch_->setTitles(QStringLiteral("隐私打码") + QStringLiteral(" (%1)").arg(enabled),
                       model_->watermark().isEnabled ? QStringLiteral("防盗水印 · 已开") : QStringLiteral("防盗水印"));
}

void InspectorSidebar::refreshPage()
{
    const bool watermark = model_->inspectorPage() == InspectorPage::watermark;
    switch_->setCurrent(watermark ? 1 : 0);
    // The hidden page does not size the stack.
    privacyScroll_->setSizePolicy(watermark ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                                  watermark ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    watermarkScroll_->setSizePolicy(watermark ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                    watermark ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // The size policies are exchanged first, so the stack already measures the page it is about to
    // show.
    stack_->setCurrentWidget(watermark ? watermarkScroll_ : privacyScroll_);
    watermarkPage_->setEnabled(!model_->baseImage().isNull());
}

void InspectorSidebar::hideEvent(QHideEvent* event)
{
    // Closing the sidebar discards the keyword being typed; minimising the window does not.
    if (!event->spontaneous())
        detection_->clearKeywordDraft();
    QWidget::hideEvent(event);
}

void InspectorSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::windowBackgroundColor());
}

} // namespace pardella
