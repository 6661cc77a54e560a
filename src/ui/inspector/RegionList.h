// The list of the image's redaction regions on the privacy page: switch each on or off,
// delete it, switch all, undo or clear the hand-drawn ones.
#pragma once

#include "imaging/ValueTypes.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace pardella {

class PardellaViewModel;
class BorderedButton;
class ElidedLabel;

QString regionIconName(const RedactionRegion& region);
QString regionTitle(const RedactionRegion& region);

// One row of the list. Rows stay in place while their region changes.
class RegionRow : public QWidget {
    Q_OBJECT
public:
    RegionRow(PardellaViewModel* model, const QUuid& id, QWidget* parent = nullptr);
    void setRegion(const RedactionRegion& region);

    QUuid id() const { return id_; }
    QToolButton* toggleButton() const { return toggle_; }
    QToolButton* removeButton() const { return remove_; }
    QString titleText() const;
    QString previewText() const; // empty without a preview line
    bool hasPreviewLine() const;
    QString stateText() const;
    QString iconName() const { return iconName_; }
    QString toggleSymbol() const { return toggleSymbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PardellaViewModel* model_;
    QUuid id_;
    QToolButton* toggle_;
    QLabel* icon_;
    ElidedLabel* title_;
    ElidedLabel* preview_;
    QLabel* state_;
    QToolButton* remove_;
    QString iconName_;
    QString toggleSymbol_;
    std::optional<RedactionRegion> shown_;
};

class RegionListSection : public QWidget {
    Q_OBJECT
public:
    explicit RegionListSection(PardellaViewModel* model, QWidget* parent = nullptr);

    QString countText() const;
    bool showsHint() const;
    std::vector<RegionRow*> rows() const { return order_; }
    BorderedButton* enableAllButton() const { return enableAll_; }
    BorderedButton* disableAllButton() const { return disableAll_; }
    BorderedButton* undoButton() const { return undo_; }
    BorderedButton* clearManualButton() const { return clearManual_; }

private:
    void refresh();

    PardellaViewModel* model_;
    QLabel* count_;
    QLabel* hint_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    BorderedButton* enableAll_;
    BorderedButton* disableAll_;
    BorderedButton* undo_;
    BorderedButton* clearManual_;
    QHash<QUuid, RegionRow*> rowsByID_;
    std::vector<RegionRow*> order_;
};

} // namespace pardella
