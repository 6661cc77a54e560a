// The choice of redaction style: one row per style with its symbol, title and description;
// the selected row is tinted and checked.
#pragma once

#include "imaging/ValueTypes.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

class QLabel;

namespace pardella {

class PardellaViewModel;

struct StyleOptionText {
    QString symbol;
    QString title;
    QString description;
};
StyleOptionText styleOptionText(RedactionStyle style);

class StyleOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    StyleOptionRow(RedactionStyle style, QWidget* parent = nullptr);
    RedactionStyle style() const { return style_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RedactionStyle style_;
    bool selected_ = false;
    QLabel* check_;
};

class StylePicker : public QWidget {
    Q_OBJECT
public:
    explicit StylePicker(PardellaViewModel* model, QWidget* parent = nullptr);
    StyleOptionRow* row(RedactionStyle style) const { return rows_[size_t(style)]; }

private:
    void refresh();

    PardellaViewModel* model_;
    std::array<StyleOptionRow*, 3> rows_{};
};

} // namespace pardella
