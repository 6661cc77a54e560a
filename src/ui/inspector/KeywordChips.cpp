#include "KeywordChips.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace pardella {

FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, qreal maxWidth, qreal spacing)
{
    FlowArrangement result;
    result.offsets.reserve(sizes.size());
    qreal x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.offsets.emplace_back(x, y);
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    result.size = QSizeF(maxWidth, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    for (QLayoutItem* item : items_)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

FlowArrangement FlowLayout::arrange(qreal width) const
{
    std::vector<QSizeF> sizes;
    sizes.reserve(items_.size());
    for (QLayoutItem* item : items_)
        sizes.emplace_back(item->sizeHint());
    return arrangeFlow(sizes, width, spacing_);
}

int FlowLayout::heightForWidth(int width) const { return int(std::ceil(arrange(width).size.height())); }

QSize FlowLayout::sizeHint() const
{
    const QSizeF size = arrange(openWidth).size;
    return QSize(int(size.width()), int(std::ceil(size.height())));
}

// The chips never widen the column holding them.
QSize FlowLayout::minimumSize() const { return QSize(0, 0); }

// Items keep their ideal size, except that an item wider than the row (it stands alone
// there) is given the row's width: a keyword chip then cuts its text, and its remove
// button stays inside the column instead of overhanging it.
void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const FlowArrangement arrangement = arrange(rect.width());
    for (size_t i = 0; i < items_.size(); ++i) {
        const QPointF offset = arrangement.offsets[i];
        QSize size = items_[i]->sizeHint();
        size.setWidth(std::max(0, std::min(size.width(), rect.width())));
        items_[i]->setGeometry(QRect(QPoint(rect.x() + int(offset.x()), rect.y() + int(offset.y())), size));
    }
}

namespace {

// A keyword with its remove button on a faint capsule. Given less than its ideal width, the
// keyword is cut with an ellipsis and the button keeps its place at the end.
class KeywordChip : public QWidget {
public:
    KeywordChip(const QString& keyword, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 4, 7, 4);
        layout->setSpacing(4);
        label = new ElidedLabel(keyword, this);
        label->setFont(theme::captionFont());
        layout->addWidget(label, 1);
        button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme::secondaryColor()));
        button->setIconSize(QSize(12, 12));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        button->setToolTip(QStringLiteral("删除"));
        layout->addWidget(button);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    ElidedLabel* label = nullptr;
    QToolButton* button = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::primaryAlpha(0.10));
        const QRectF r = rect();
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

} // namespace

FlowKeywords::FlowKeywords(QWidget* parent) : QWidget(parent), flow_(new FlowLayout(6, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowKeywords::setKeywords(const QStringList& keywords)
{
    if (keywords == keywords_)
        return;
    keywords_ = keywords;
    // Later: the chip whose button is being handled may be among them.
    while (QLayoutItem* item = flow_->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    // Equal keywords each get a chip; removing either removes all of them.
    for (const QString& keyword : keywords_) {
        auto* chip = new KeywordChip(keyword, this);
        connect(chip->button, &QToolButton::clicked, this, [this, keyword] {
            if (remove_)
                remove_(keyword);
        });
        flow_->addWidget(chip);
    }
    updateGeometry();
}

QToolButton* FlowKeywords::removeButton(int index) const
{
    QLayoutItem* item = flow_->itemAt(index);
    auto* chip = item ? dynamic_cast<KeywordChip*>(item->widget()) : nullptr;
    return chip ? chip->button : nullptr;
}

} // namespace pardella
