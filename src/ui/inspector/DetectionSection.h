// The detection section of the privacy page: the detect button, one checkbox per category
// and the custom keywords (field, add button, chips).
#pragma once

#include "imaging/ValueTypes.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class QLineEdit;

namespace pardella {

class PardellaViewModel;
class BorderedButton;
class FlowKeywords;

// The keyword list after adding the draft (trimmed); nothing when the list stays as it is
// (empty draft or a keyword already there, compared exactly).
std::optional<QStringList> keywordsAfterAdding(const QStringList& keywords, const QString& draft);
// The list without any element equal to `keyword`, the others in order.
QStringList keywordsAfterRemoving(const QStringList& keywords, const QString& keyword);
// The draft with white space and line breaks removed from both ends.
QString trimmedKeyword(const QString& draft);

// A checkbox drawn with the category's symbol and its title on one line; the title shrinks
// to 0.78 of its size before it is cut short.
class CategoryCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    CategoryCheckBox(SensitiveCategory category, QWidget* parent = nullptr);
    SensitiveCategory category() const { return category_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SensitiveCategory category_;
};

class DetectionSection : public QWidget {
    Q_OBJECT
public:
    explicit DetectionSection(PardellaViewModel* model, QWidget* parent = nullptr);

    bool isCategoryEnabled(SensitiveCategory category) const;
    void setCategoryEnabled(SensitiveCategory category, bool enabled);
    void addCustomKeyword();
    void removeCustomKeyword(const QString& keyword);
    // Forgets the keyword being typed.
    void clearKeywordDraft();

    BorderedButton* detectButton() const { return detect_; }
    CategoryCheckBox* checkBox(SensitiveCategory category) const { return boxes_[size_t(category)]; }
    QLineEdit* keywordField() const { return field_; }
    BorderedButton* addButton() const { return add_; }
    FlowKeywords* chips() const { return chips_; }

private:
    void refresh();

    PardellaViewModel* model_;
    BorderedButton* detect_;
    std::array<CategoryCheckBox*, 11> boxes_{};
    QLineEdit* field_;
    BorderedButton* add_;
    FlowKeywords* chips_;
    bool syncing_ = false;
};

} // namespace pardella
