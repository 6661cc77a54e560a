/*
 * Builds the card sheet's window and keeps it in step with a small set of state members. The two
 * images, their rotations and the layout are the input; an edit changes them and calls
 * refreshPreview(), which drops the old page and schedules a new one. updateViews() then copies
 * the whole state into the widgets, so handlers change members rather than buttons or labels.
 * Composition runs in the background on copies of the images, and its callback has to cope with
 * newer edits or a sheet that has been closed.
 */
#include "CardComposeSheet.h"

#include "ui/look/DropAction.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include "model/PardellaViewModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pardella {

namespace {

// Free helpers have no tr() of their own, so the context is passed by hand. A text without a
// translation comes back unchanged.
QString tr5102(const char* text) { return QCoreApplication::translate("CardComposeSheet", text); }

// The symbol's icon, or that of a near relative the symbol table knows.
QIcon sheetIcon(const QString& name, const QString& fallback, QColor tint)
{
    return symbolIcon(isKnownSymbol(name) ? name : fallback, tint);
}

QFont headlineFont() { return theme::font(13, QFont::DemiBold); }

// A rounded rectangle in the primary colour at a low opacity behind its children.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(double opacity, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent), opacity_(opacity), radius_(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, theme::primaryAlpha(opacity_));
    }

private:
    double opacity_;
    qreal radius_;
};

// One slot: a drop target that hands what is dropped on it to the sheet.
class SlotPanel final : public RoundedPanel {
public:
    SlotPanel(std::function<bool(const QMimeData*)> onDrop, QWidget* parent)
        : RoundedPanel(0.05, 12, parent), onDrop_(std::move(onDrop))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Only the offered formats are looked at here; the data itself is fetched on the drop.
        if (carriesDroppableImages(event->mimeData()))
            acceptAsCopy(event);
    }
    void dropEvent(QDropEvent* event) override
    {
        // The copy offer is tested first, so a drag that can't be copied never reaches onDrop_ and
        // leaves the slots alone. A true result means that the drag carried an item, not that an
        // image could be read.
        if (offersCopy(event) && onDrop_(event->mimeData()))
            acceptAsCopy(event);
        else
            event->ignore();
    }

private:
    std::function<bool(const QMimeData*)> onDrop_;
};

// The slot's thumbnail: the turned side scaled to fit with 4 px around it, or a hint.
class CardThumbnail final : public QWidget {
public:
    explicit CardThumbnail(QWidget* parent) : QWidget(parent) { setFixedHeight(82); }

    // Expects the image already turned, as CardComposeSheet::thumbnail() returns it; a null image
    // brings the hint back.
    void setImage(QImage image)
    {
        image_ = std::move(image);
        update();
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, theme::primaryAlpha(0.03));
        if (!image_.isNull()) {
            // In the 310 px column the slot's 12 px margins leave 286 px, so this area is 278 by
            // 74. A side of 360 by 240 is limited by the height and becomes 111 by 74, centred
            // with free room left and right.
            const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
            QSizeF size = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
            const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
            p.drawImage(target, image_);
            return;
        }
        const QColor secondary = theme::secondaryColor();
        const QString hint = tr5102("拖入 1–2 张图片或选图");
        const QFont font = theme::captionFont();
        const QFontMetricsF metrics(font);
        const qreal iconSide = 14;
        // Icon, gap and text are measured together so that they are centred as one block, whatever
        // the length of the translated hint.
        const qreal width = iconSide + 4 + metrics.horizontalAdvance(hint);
        const QPointF origin((this->width() - width) / 2, height() / 2.0);
        paintSymbol(p, QRectF(origin.x(), origin.y() - iconSide / 2, iconSide, iconSide),
                    QStringLiteral("photo.badge.plus"), secondary);
        p.setFont(font);
        p.setPen(secondary);
        p.drawText(QRectF(origin.x() + iconSide + 4, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, hint);
    }

private:
    QImage image_;
};

// The preview page, scaled to fit, with a soft shadow.
class PreviewImageView final : public QWidget {
public:
    explicit PreviewImageView(QWidget* parent) : QWidget(parent)
    {
        setMaximumHeight(380);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setImage(QImage image)
    {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image_.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The inset leaves room for the shadow, whose outermost ring reaches 3 px beyond the page
        // and would otherwise be cut off at the widget's edge.
        const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
        const QSizeF size = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
        // Black at 33 % fading out over 3 px.
        for (int i = 3; i >= 1; --i) {
            QPainterPath ring;
            ring.addRoundedRect(target.adjusted(-i, -i, i, i), i, i);
            // The rings are filled shapes lying on top of each other, so their weights of 1/6, 2/6
            // and 3/6 build up towards the page. The alphas are 14 for i = 3, 28 for i = 2 and 42
            // for i = 1, which makes the pixel next to the page darkest, at roughly 30 % black.
            p.fillPath(ring, QColor(0, 0, 0, int(255 * 0.33 * (4 - i) / 6.0)));
        }
        p.drawImage(target, image_);
    }

private:
    QImage image_;
};

QToolButton* smallButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFont(theme::font(11));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// Defined here because CardThumbnail is local to this file. The pointers own nothing: the slot's
// panel is the Qt parent of these widgets and deletes them.
struct CardComposeSheet::SlotViews {
    CardThumbnail* thumbnail = nullptr;
    QToolButton* choose = nullptr;
    QToolButton* paste = nullptr;
    QToolButton* rotate = nullptr;
    QToolButton* clear = nullptr;
};

// A prefilled preview is shown as given: no refresh is started here, so it stays until the first
// edit replaces it. Prefilled sides start with a rotation of 0.
CardComposeSheet::CardComposeSheet(PardellaViewModel* model, QWidget* parent, Options options,
                                   std::optional<Prefill> prefill)
    : QDialog(parent), model_(model), options_(std::move(options))
{
    // Gaps in the options are filled before any handler can run, so the other methods call the
    // panels and the composer without testing them for empty.
    options_.panels = options_.panels.withDesktopDefaults();
    if (!options_.compose)
        options_.compose = composeIDSheet;
    if (prefill) {
        front_ = prefill->front;
        back_ = prefill->back;
        preview_ = prefill->preview;
    }
    setWindowTitle(tr5102("证件正反面拼页"));
    setAcceptDrops(true);
    buildViews();
    // Has to follow buildViews(), since it writes to the widgets created there.
    updateViews();
}

// Defaulted here, where SlotViews is a complete type; std::unique_ptr can't delete a type that is
// only declared, as it is in the header.
CardComposeSheet::~CardComposeSheet() = default;

// --- Views ---------------------------------------------------------------------------

void CardComposeSheet::buildViews()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(tr5102("证件正反面拼页"), this);
    title->setFont(theme::font(theme::title2Size, QFont::Bold));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* pairButton = new QPushButton(
        sheetIcon(QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("photo.on.rectangle"),
                  theme::primaryColor()),
        tr5102("一次选两张"), this);
    pairButton->setObjectName(QStringLiteral("chooseCardPair"));
    // A push button in a dialog is auto-default unless told otherwise and would take the Enter key
    // when focused. Switching this off here, on the swap button and on cancel leaves Enter to
    // composeButton_, which makeProminent() sets as the default.
    pairButton->setAutoDefault(false);
    connect(pairButton, &QPushButton::clicked, this, &CardComposeSheet::chooseCardPair);
    titleRow->addWidget(pairButton);
    stack->addLayout(titleRow);

    // Layout picker and swap.
    auto* layoutRow = new QHBoxLayout;
    layoutRow->setSpacing(8);
    layoutRow->addWidget(new QLabel(tr5102("版式"), this));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // layoutButtons_ has two entries and is indexed like allIDSheetLayouts, here and in
    // updateViews(), so a longer list of layouts needs a longer array too.
    for (std::size_t i = 0; i < allIDSheetLayouts.size(); ++i) {
        const IDSheetLayout layout = allIDSheetLayouts[i];
        auto* segment = new QToolButton(this);
        segment->setObjectName(QStringLiteral("layout.") + QString::fromUtf8(rawValue(layout).data()));
        // The local label called title hides the function of the same name, hence the pardella::
        // in front.
        segment->setText(QCoreApplication::translate("CardComposeSheet", pardella::title(layout).toUtf8().constData()));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setMinimumWidth(120);
        const bool first = i == 0;
        const bool last = i + 1 == allIDSheetLayouts.size();
        // The segments touch, so just the outer corners are round: with two layouts the first gets
        // 5 px left and 0 right, the second 0 left and 5 right. HexArgb keeps the border's alpha,
        // which a plain name() would drop.
        segment->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; background: %2; padding: 3px 10px;"
                           " border-top-left-radius: %3px; border-bottom-left-radius: %3px;"
                           " border-top-right-radius: %4px; border-bottom-right-radius: %4px; }"
                           "QToolButton:checked { background: %5; color: white; border-color: %5; }")
                .arg(theme::primaryAlpha(0.25).name(QColor::HexArgb),
                     theme::controlBackgroundColor().name(), QString::number(first ? 5 : 0),
                     QString::number(last ? 5 : 0), theme::accentColor().name()));
        // Qt toggles a checkable button before it emits clicked, and setSheetLayout() returns
        // early for the current layout, so the check mark has to be restored from layout_ here.
        connect(segment, &QToolButton::clicked, this, [this, layout] {
            setSheetLayout(layout);
            updateViews(); // a click on the checked segment keeps it checked
        });
        layoutButtons_[i] = segment;
        segments->addWidget(segment);
    }
    layoutRow->addLayout(segments);
    swapButton_ = new QPushButton(tr5102("上下对调"), this);
    swapButton_->setObjectName(QStringLiteral("swapSides"));
    swapButton_->setAutoDefault(false);
    connect(swapButton_, &QPushButton::clicked, this, &CardComposeSheet::swapSides);
    layoutRow->addWidget(swapButton_);
    layoutRow->addStretch(1);
    stack->addLayout(layoutRow);

    // Slots and preview.
    auto* content = new QWidget(this);
    // With a fixed height, changing between placeholder and preview page doesn't make the sheet
    // jump.
    content->setFixedHeight(416);
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(14);
    auto* column = new QWidget(content);
    column->setFixedWidth(310);
    auto* columnStack = new QVBoxLayout(column);
    columnStack->setContentsMargins(0, 0, 0, 0);
    columnStack->setSpacing(12);
    columnStack->addWidget(buildSlot(CardSlot::front));
    columnStack->addWidget(buildSlot(CardSlot::back));
    columnStack->addStretch(1);
    contentRow->addWidget(column, 0, Qt::AlignTop);
    contentRow->addWidget(buildPreviewPane(), 1);
    stack->addWidget(content);

    errorLabel_ = makeSheetErrorLabel(this);
    stack->addWidget(errorLabel_);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    auto* cancel = new QPushButton(tr5102("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottomRow->addWidget(cancel);
    composeButton_ = new QPushButton(tr5102("合成并载入画布"), this);
    composeButton_->setObjectName(QStringLiteral("composeAndLoad"));
    makeProminent(composeButton_);
    connect(composeButton_, &QPushButton::clicked, this, &CardComposeSheet::composeAndLoad);
    bottomRow->addWidget(composeButton_);
    stack->addLayout(bottomRow);

    // Only the width is settled here; the height follows the content through fitSheetHeight().
    setFixedWidth(720);
}

// Builds one slot and stores its widgets in frontViews_ or backViews_. It has to run for both
// sides before updateViews(), which dereferences both pointers. The handlers capture slot by
// value, so the same code serves either side.
QWidget* CardComposeSheet::buildSlot(CardSlot slot)
{
    auto* panel = new SlotPanel([this, slot](const QMimeData* mime) { return handleCardDrop(mime, slot); }, this);
    panel->setObjectName(slot == CardSlot::front ? QStringLiteral("frontSlot") : QStringLiteral("backSlot"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    auto* title = new QLabel(slot == CardSlot::front ? tr5102("正面（人像/主页）") : tr5102("反面（国徽/副页）"), panel);
    title->setFont(headlineFont());
    stack->addWidget(title);

    auto views = std::make_unique<SlotViews>();
    views->thumbnail = new CardThumbnail(panel);
    stack->addWidget(views->thumbnail);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    views->choose = smallButton(tr5102("选图"), panel);
    views->choose->setObjectName(QStringLiteral("choose"));
    views->paste = smallButton(tr5102("粘贴"), panel);
    views->paste->setObjectName(QStringLiteral("paste"));
    views->rotate = smallButton(tr5102("旋转 90°"), panel);
    views->rotate->setObjectName(QStringLiteral("rotate"));
    views->clear = smallButton(tr5102("清除"), panel);
    views->clear->setObjectName(QStringLiteral("clear"));
    connect(views->choose, &QToolButton::clicked, this, [this, slot] { chooseCardSide(slot); });
    connect(views->paste, &QToolButton::clicked, this, [this, slot] { pasteIntoSide(slot); });
    connect(views->rotate, &QToolButton::clicked, this, [this, slot] { rotateSide(slot); });
    connect(views->clear, &QToolButton::clicked, this, [this, slot] { clearSide(slot); });
    for (QToolButton* b : {views->choose, views->paste, views->rotate, views->clear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    (slot == CardSlot::front ? frontViews_ : backViews_) = std::move(views);
    return panel;
}

// The page view and the placeholder share one column with equal stretch. updateViews() shows just
// one of them, and that one takes the whole space.
QWidget* CardComposeSheet::buildPreviewPane()
{
    auto* pane = new RoundedPanel(0.04, 14, this);
    pane->setObjectName(QStringLiteral("previewPane"));
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    auto* heading = new QLabel(tr5102("合成预览"), pane);
    heading->setFont(headlineFont());
    stack->addWidget(heading);

    auto* image = new PreviewImageView(pane);
    image->setObjectName(QStringLiteral("previewImage"));
    stack->addWidget(image, 1);

    // The empty-content placeholder.
    auto* placeholder = new QWidget(pane);
    placeholder->setObjectName(QStringLiteral("previewPlaceholder"));
    auto* placeholderStack = new QVBoxLayout(placeholder);
    placeholderStack->setSpacing(6);
    placeholderStack->addStretch(1);
    auto* symbol = new QLabel(placeholder);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(symbolIcon(QStringLiteral("rectangle.split.2x1"), theme::secondaryColor()).pixmap(40, 40));
    placeholderStack->addWidget(symbol);
    auto* placeholderTitle = new QLabel(tr5102("添加正反面以预览"), placeholder);
    placeholderTitle->setAlignment(Qt::AlignCenter);
    placeholderTitle->setFont(theme::font(15, QFont::Bold));
    placeholderStack->addWidget(placeholderTitle);
    auto* description = new QLabel(tr5102("支持一次选两张或直接拖入两张图片"), placeholder);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    theme::setTextColor(description, theme::secondaryColor());
    placeholderStack->addWidget(description);
    placeholderStack->addStretch(1);
    stack->addWidget(placeholder, 1);
    previewPlaceholder_ = placeholder;
    // Held as a plain QWidget because the header doesn't know PreviewImageView. updateViews()
    // casts it back without a check, so nothing else may be stored here.
    previewView_ = image;
    return pane;
}

// Works from the untouched source and the stored rotation on each call; nothing is cached, so a
// turn needs no extra bookkeeping.
QImage CardComposeSheet::thumbnail(CardSlot slot) const
{
    const QImage& source = image(slot);
    if (source.isNull())
        return {};
    try {
        return prepareCardSide(source, rotation(slot), thumbnailMaxSide);
    } catch (...) {
        // If the preparation fails, the unturned source is shown, so the slot still looks filled
        // and matches its enabled buttons.
        return source;
    }
}

// Reads the state members and changes none of them, so it can be repeated freely once buildViews()
// has run. A method that changes state without reaching this call leaves the widgets out of date.
void CardComposeSheet::updateViews()
{
    for (CardSlot slot : {CardSlot::front, CardSlot::back}) {
        SlotViews& views = slot == CardSlot::front ? *frontViews_ : *backViews_;
        const bool filled = !image(slot).isNull();
        static_cast<CardThumbnail*>(views.thumbnail)->setImage(thumbnail(slot));
        views.rotate->setEnabled(filled);
        views.clear->setEnabled(filled);
    }
    // One filled side is enough for a swap: its image then moves to the empty slot.
    swapButton_->setEnabled(!front_.isNull() || !back_.isNull());
    for (std::size_t i = 0; i < allIDSheetLayouts.size(); ++i)
        layoutButtons_[i]->setChecked(allIDSheetLayouts[i] == layout_);

    static_cast<PreviewImageView*>(previewView_)->setImage(preview_);
    previewView_->setVisible(!preview_.isNull());
    previewPlaceholder_->setVisible(preview_.isNull());

    showSheetError(errorLabel_, errorMessage_);
    // The preview acts as the gate. Unless prefilled, it exists only after both sides have been
    // composed successfully, and refreshPreview() takes it away until the next composition is
    // done.
    composeButton_->setEnabled(!preview_.isNull() && !composing_);

    // Comes last because showing or hiding the error label changes the height that the layout asks
    // for.
    fitSheetHeight(this);
}

// Only stores the text; it appears with the next updateViews().
void CardComposeSheet::setErrorMessage(std::optional<QString> message) { errorMessage_ = std::move(message); }

// --- Reading files -------------------------------------------------------------------

void CardComposeSheet::chooseCardPair()
{
    // Cancelling gives an empty list, which leaves slots, preview and error as they were.
    const QStringList paths = options_.panels.chooseImages(this);
    if (!paths.isEmpty())
        loadCardPair(paths);
}

void CardComposeSheet::chooseCardSide(CardSlot slot)
{
    const QStringList paths = options_.panels.chooseImages(this);
    // Several chosen files are handled as a pair, whichever slot's button was used.
    if (paths.size() > 1)
        loadCardPair(paths);
    else if (paths.size() == 1)
        loadCardSide(paths.constFirst(), slot);
}

void CardComposeSheet::loadCardPair(const QStringList& paths)
{
    setErrorMessage(std::nullopt);
    std::vector<QImage> images;
    // mid() takes what is there: the first two of five paths, or just the one if there is only
    // one.
    for (const QString& path : paths.mid(0, 2)) {
        try {
            images.push_back(readUprightImage(path));
        } catch (...) {
            setErrorMessage(tr5102("无法读取图片：%1").arg(describeSheetError(std::current_exception())));
        }
    }
    assignCardImages(images);
    // When no file could be read, assignCardImages() returns without redrawing, and this call
    // brings the error onto the sheet.
    updateViews();
}

void CardComposeSheet::loadCardSide(const QString& path, CardSlot slot)
{
    try {
        // The file is read before setSlot() is entered, so a failure leaves the old image and its
        // rotation in place.
        setSlot(slot, readUprightImage(path));
        refreshPreview();
    } catch (...) {
        setErrorMessage(tr5102("无法读取图片：%1").arg(describeSheetError(std::current_exception())));
    }
    updateViews();
}

// A single image goes to the front while that is empty and otherwise to the back, replacing what
// is there: with both slots filled, a further picture becomes the new back. An empty list changes
// nothing, and from a longer one the first two are used.
void CardComposeSheet::assignCardImages(const std::vector<QImage>& images)
{
    if (images.empty())
        return;
    if (images.size() == 1) {
        setSlot(front_.isNull() ? CardSlot::front : CardSlot::back, images[0]);
    } else {
        setSlot(CardSlot::front, images[0]);
        setSlot(CardSlot::back, images[1]);
    }
    refreshPreview();
}

// The rotation belongs to the image that was in the slot, so a new one starts at 0 instead of
// inheriting, say, 270. Callers have to follow up with refreshPreview(), as the preview still
// shows the old image.
void CardComposeSheet::setSlot(CardSlot slot, QImage image)
{
    slotImage(slot) = std::move(image);
    slotRotation(slot) = 0;
}

// --- Editing the slots ---------------------------------------------------------------

void CardComposeSheet::pasteIntoSide(CardSlot slot)
{
    const std::optional<QImage> image = options_.panels.clipboardImage();
    // Without a usable clipboard image the slot keeps what it has, and no error is set.
    if (!image || image->isNull())
        return;
    setSlot(slot, *image);
    refreshPreview();
}

void CardComposeSheet::rotateSide(CardSlot slot)
{
    int& rotation = slotRotation(slot);
    // The value stays at 0, 90, 180 or 270: after 270 the sum of 360 wraps to 0. Only the number
    // changes, not the stored pixels, so repeated turns cost no quality.
    rotation = (rotation + 90) % 360;
    refreshPreview();
}

void CardComposeSheet::clearSide(CardSlot slot)
{
    // A null image is what marks a slot as empty throughout the class.
    setSlot(slot, QImage());
    refreshPreview();
}

void CardComposeSheet::swapSides()
{
    std::swap(front_, back_);
    // The rotations move with their images; otherwise a turned side would lose its turn to the
    // other one.
    std::swap(frontRotation_, backRotation_);
    refreshPreview();
}

void CardComposeSheet::setSheetLayout(IDSheetLayout layout)
{
    // Picking the current layout again keeps the finished preview.
    if (layout == layout_)
        return;
    layout_ = layout;
    refreshPreview();
}

// --- Dropping ------------------------------------------------------------------------

void CardComposeSheet::dragEnterEvent(QDragEnterEvent* event)
{
    // Handles drags over the sheet itself. dropEvent() then passes no slot, which leaves the
    // choice of side to assignCardImages().
    if (carriesDroppableImages(event->mimeData()))
        acceptAsCopy(event);
}

void CardComposeSheet::dropEvent(QDropEvent* event)
{
    if (offersCopy(event) && handleCardDrop(event->mimeData(), std::nullopt))
        acceptAsCopy(event);
    else
        event->ignore();
}

bool CardComposeSheet::handleCardDrop(const QMimeData* mime, std::optional<CardSlot> slot)
{
    std::vector<DroppedItem> items = droppedItems(mime);
    if (items.empty())
        return false;
    if (items.size() > 2)
        items.resize(2);
    // A single item on a slot replaces exactly that side. Everything else is shared out by
    // assignCardImages(): two files dropped on the back slot fill front and back in their order.
    if (items.size() == 1 && slot) {
        if (std::optional<QImage> image = loadDroppedItem(items.front())) {
            setSlot(*slot, std::move(*image));
            refreshPreview();
        }
    } else {
        std::vector<QImage> images;
        for (const DroppedItem& item : items)
            if (std::optional<QImage> image = loadDroppedItem(item))
                images.push_back(std::move(*image));
        assignCardImages(images);
    }
    // Needed when no image could be loaded, since refreshPreview() hasn't run in that case.
    updateViews();
    return true;
}

std::optional<QImage> CardComposeSheet::loadDroppedItem(const DroppedItem& item)
{
    if (item.isFile) {
        if (!item.path) {
            setErrorMessage(tr5102("无法读取拖入的图片"));
            return std::nullopt;
        }
        try {
            return readUprightImage(*item.path);
        } catch (...) {
            setErrorMessage(tr5102("无法读取图片：%1").arg(describeSheetError(std::current_exception())));
            return std::nullopt;
        }
    }
    // Missing bytes and bytes that don't decode end in the same message below, which is why the
    // handler is empty.
    if (item.data) {
        try {
            return decodeLoadedImage(*item.data).image;
        } catch (...) {
        }
    }
    setErrorMessage(tr5102("无法读取拖入的图片"));
    return std::nullopt;
}

// --- The preview ---------------------------------------------------------------------

void CardComposeSheet::refreshPreview()
{
    // Zero cancels what is under way: a waiting timer and a running composition both compare their
    // own number with previewTask_ later and find it changed.
    previewTask_ = 0;
    preview_ = QImage();
    setErrorMessage(std::nullopt);
    if (!front_.isNull() && !back_.isNull()) {
        // The delay gathers quick edits. Two turns within 150 ms get the numbers 1 and 2; when the
        // first timer fires, previewTask_ is 2, so only the second starts a composition. The
        // counter is kept apart from previewTask_ so that a number isn't handed out again after
        // the reset to 0.
        const quint64 task = ++previewTaskCounter_;
        previewTask_ = task;
        QTimer::singleShot(previewDelayMs, this, [this, task] {
            if (previewTask_ == task)
                startPreviewComposition(task);
        });
    }
    updateViews();
}

namespace {

// After runComposition() exactly one of the two is set: a page that isn't null, or an error text.
struct Composition {
    QImage page;
    std::optional<QString> error;
};

// Runs away from the UI thread and so takes all it needs as arguments. Exceptions become text
// here, and the callback has just a plain value to look at.
Composition runComposition(const CardComposeSheet::Composer& compose, const QImage& front, const QImage& back,
                           int frontRotation, int backRotation, IDSheetLayout layout, int maxWidth)
{
    Composition result;
    try {
        result.page = compose(front, back, frontRotation, backRotation, layout, maxWidth);
        // A null page is a failure too; throwing sends it down the same path as the composer's own
        // exceptions.
        if (result.page.isNull())
            throw IDSheetFailure(IDSheetError::imageCreationFailed);
    } catch (...) {
        result.page = QImage();
        result.error = describeSheetError(std::current_exception());
    }
    return result;
}

} // namespace

void CardComposeSheet::startPreviewComposition(quint64 task)
{
    // The input is copied when the timer fires, so the work reads no member while the user goes on
    // editing. Copying a QImage is cheap, as the pixels are shared until one copy is written to.
    runInBackground(
        this,
        [compose = options_.compose, front = front_, back = back_, fr = frontRotation_, br = backRotation_,
         layout = layout_] { return runComposition(compose, front, back, fr, br, layout, previewMaxWidth); },
        [this, task](Composition result) {
            if (previewTask_ != task)
                return; // a newer change has dropped this preview
            // Back to 0 so that previewPending() reports the end. On failure preview_ is still
            // null from refreshPreview(), so the placeholder stays and composeButton_ remains
            // disabled.
            previewTask_ = 0;
            if (result.error)
                setErrorMessage(tr5102("拼页失败：%1").arg(*result.error));
            else
                preview_ = std::move(result.page);
            updateViews();
        });
}

// --- The final page ------------------------------------------------------------------

void CardComposeSheet::composeAndLoad()
{
    if (front_.isNull() || back_.isNull())
        return;
    // Disables composeButton_ through updateViews(), so a second click can't start another
    // composition. The slots stay editable, but the page is built from the copies taken now.
    composing_ = true;
    updateViews();
    // The page goes to the editor even when the sheet has been closed in the meantime.
    QPointer<CardComposeSheet> self(this);
    QPointer<PardellaViewModel> model = model_;
    // The model serves as context because the sheet may be deleted when it closes; without a model
    // the application object takes that part.
    QObject* context = model_ ? static_cast<QObject*>(model_.data()) : QCoreApplication::instance();
    runInBackground(
        context,
        [compose = options_.compose, front = front_, back = back_, fr = frontRotation_, br = backRotation_,
         layout = layout_] { return runComposition(compose, front, back, fr, br, layout, finalMaxWidth); },
        [self, model](Composition result) {
            if (!result.error) {
                if (model)
                    model->loadComposedSheet(result.page);
                // A sheet that was cancelled meanwhile is hidden, and accept() would finish it a
                // second time.
                if (self && self->isVisible())
                    self->accept();
            } else if (self) {
                self->setErrorMessage(tr5102("拼页失败：%1").arg(*result.error));
            }
            if (self) {
                self->composing_ = false;
                self->updateViews();
            }
        });
}

void CardComposeSheet::done(int result)
{
    // accept() and reject() both end here. Resetting the number makes an outstanding preview
    // discard its result, while a page started by composeAndLoad() carries on.
    handleComposeSheetDisappear();
    QDialog::done(result);
}

void CardComposeSheet::handleComposeSheetDisappear() { previewTask_ = 0; }

} // namespace pardella
