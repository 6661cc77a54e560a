// Custom keywords as removable chips, placed left to right and wrapped into rows.
#pragma once

#include <QLayout>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;

namespace pardella {

struct FlowArrangement {
    std::vector<QPointF> offsets; // one per item, in item order
    QSizeF size;                  // (maxWidth, height of all rows)
};

// Places items of the given sizes in rows of at most `maxWidth`, `spacing` apart in both
// directions. An item moves to a new row only when the row already holds one and the item
// (with the gap before it) would pass `maxWidth`; an item wider than a row stands alone.
FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, qreal maxWidth, qreal spacing);

// A layout placing its items by `arrangeFlow` at their ideal sizes.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr qreal openWidth = 260; // the width assumed when none is proposed

    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    FlowArrangement arrange(qreal width) const;

    qreal spacing_;
    std::vector<QLayoutItem*> items_;
};

// One chip per keyword, in list order; each chip's remove button reports its keyword.
class FlowKeywords : public QWidget {
    Q_OBJECT
public:
    explicit FlowKeywords(QWidget* parent = nullptr);

    void setKeywords(const QStringList& keywords);
    const QStringList& keywords() const { return keywords_; }
    void setRemove(std::function<void(const QString&)> remove) { remove_ = std::move(remove); }

    // The remove button of chip `index`, for tests.
    QToolButton* removeButton(int index) const;

private:
    QStringList keywords_;
    std::function<void(const QString&)> remove_;
    FlowLayout* flow_;
};

} // namespace pardella
