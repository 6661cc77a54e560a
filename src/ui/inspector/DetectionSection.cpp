/*
 * Lets the user start detection, choose the categories to look for and edit a list of custom
 * keywords. The model owns all of this state: user actions read the current set or list, change a
 * copy and write it back. The model's signals then run refresh(), which brings button, boxes and
 * chips in line again. The syncing_ flag keeps that update from being taken for a click.
 */
#include "DetectionSection.h"

#include "KeywordChips.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "model/PardellaViewModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pardella {

QString trimmedKeyword(const QString& draft) { return draft.trimmed(); }

// Gives no list when there is nothing to add: the draft is blank, or the trimmed word is already
// there. Case counts, so "abc" can stand beside "ABC", while " abc " is a duplicate of "abc".
std::optional<QStringList> keywordsAfterAdding(const QStringList& keywords, const QString& draft)
{
    const QString keyword = trimmedKeyword(draft);
    if (keyword.isEmpty() || keywords.contains(keyword, Qt::CaseSensitive))
        return std::nullopt;
    QStringList result = keywords;
    result.append(keyword);
    return result;
}

// Drops every exact match, keeps the order of the rest, and returns an equal list when nothing
// matches.
QStringList keywordsAfterRemoving(const QStringList& keywords, const QString& keyword)
{
    QStringList result;
    for (const QString& k : keywords)
        if (k != keyword)
            result.append(k);
    return result;
}

namespace {
constexpr int boxSide = 13;
constexpr int symbolFrame = 14;
constexpr int labelSpacing = 4;

QString categorySymbol(SensitiveCategory category)
{
    const std::string_view name = systemImage(category);
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}
} // namespace

CategoryCheckBox::CategoryCheckBox(SensitiveCategory category, QWidget* parent)
    : QAbstractButton(parent), category_(category)
{
    setCheckable(true);
    setText(title(category));
    setFont(theme::captionFont());
    setFocusPolicy(Qt::TabFocus);
    // The Ignored width policy keeps long titles from widening their column, so the two equally
    // stretched grid columns can share the width; paintEvent() then fits the title into what it
    // gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize CategoryCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    // The fixed part is 13 + 6 + 14 + 4 = 37 before the text, the same offset at which
    // paintEvent() starts the title.
    return QSize(boxSide + 6 + symbolFrame + labelSpacing + fm.horizontalAdvance(text()), std::max(18, fm.height()));
}

QSize CategoryCheckBox::minimumSizeHint() const { return QSize(boxSide + 6 + symbolFrame + 10, sizeHint().height()); }

void CategoryCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const qreal cy = height() / 2.0;
    const QRectF box(0.5, cy - boxSide / 2.0, boxSide, boxSide);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? theme::accentAlpha(0.75) : theme::accentColor());
        p.drawRoundedRect(box, 3, 3);
        QPainterPath tick;
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 5.6, box.bottom() - 3.4);
        tick.lineTo(box.right() - 2.8, box.top() + 3.2);
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(theme::primaryAlpha(0.35), 1));
        p.setBrush(isDown() ? theme::primaryAlpha(0.10) : theme::controlBackgroundColor());
        // Pulled in by half a pixel so that the outline, 1 wide and centred on its path, stays
        // within the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    if (hasFocus()) {
        p.setPen(QPen(theme::accentAlpha(0.5), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }

    qreal x = boxSide + 6;
    paintSymbol(p, QRectF(x, cy - 6, symbolFrame, 12), categorySymbol(category_), theme::primaryColor());
    x += symbolFrame + labelSpacing;

    // One line: shrink down to 0.78 of the size, then cut short.
    const qreal available = width() - x;
    QFont f = font();
    const int full = f.pixelSize();
    // Tries whole pixel sizes from large to small and stops at the first that fits. From 11 the
    // limit is 8.58 rounded up, so 11, 10 and 9 are tried; if even 9 is too wide, elidedText()
    // cuts the title at that size. This counts on a font set in pixels, since pixelSize() is -1
    // for one set in points.
    for (int px = full; px >= int(std::ceil(full * 0.78)); --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text()) <= available)
            break;
    }
    p.setFont(f);
    p.setPen(theme::primaryColor());
    p.drawText(QRectF(x, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(available)));
}

DetectionSection::DetectionSection(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    detect_ = new BorderedButton(QString(), BorderedButton::Size::large, true, this);
    detect_->setLeadingContent(true);
    detect_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(detect_);

    auto* categories = new QVBoxLayout;
    categories->setSpacing(8);
    auto* categoryHeading = new QLabel(QStringLiteral("识别类别"), this);
    categoryHeading->setFont(theme::subheadlineSemibold());
    categories->addWidget(categoryHeading);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (size_t i = 0; i < allSensitiveCategories.size(); ++i) {
        const SensitiveCategory category = allSensitiveCategories[i];
        auto* box = new CategoryCheckBox(category, this);
        // Boxes are stored by the category's numeric value, not by their place in the list, so
        // each value must be a valid index of boxes_.
        boxes_[size_t(category)] = box;
        // Fills two columns row by row: index 3 lands in row 1, column 1.
        grid->addWidget(box, int(i / 2), int(i % 2));
        connect(box, &QAbstractButton::toggled, this, [this, category](bool on) {
            // setChecked() in refresh() emits toggled() as well; only changes from outside
            // refresh() go to the model.
            if (!syncing_)
                setCategoryEnabled(category, on);
        });
    }
    categories->addLayout(grid);
    layout->addLayout(categories);

    auto* keywords = new QVBoxLayout;
    keywords->setSpacing(7);
    auto* keywordHeading = new QLabel(QStringLiteral("自定义敏感词"), this);
    keywordHeading->setFont(theme::subheadlineSemibold());
    keywords->addWidget(keywordHeading);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("输入敏感词"));
    field_->setFont(theme::font(12));
    add_ = new BorderedButton(QStringLiteral("添加"), BorderedButton::Size::small, false, this);
    row->addWidget(field_, 1);
    row->addWidget(add_);
    keywords->addLayout(row);
    chips_ = new FlowKeywords(this);
    chips_->setRemove([this](const QString& keyword) { removeCustomKeyword(keyword); });
    keywords->addWidget(chips_);
    layout->addLayout(keywords);

    // The model is the context object, so the connection ends when the model is destroyed.
    connect(detect_, &QPushButton::clicked, model_, [this] { model_->runDetection(); });
    connect(field_, &QLineEdit::returnPressed, this, &DetectionSection::addCustomKeyword);
    connect(add_, &QPushButton::clicked, this, &DetectionSection::addCustomKeyword);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(!trimmedKeyword(text).isEmpty()); });
    // The field starts empty and has sent no textChanged yet, so the button's first state is set
    // by hand.
    add_->setEnabled(false);

    // Any of these four changes runs the whole refresh(), so it has to be cheap to repeat and must
    // not depend on which signal came.
    for (auto signal : {&PardellaViewModel::baseImageChanged, &PardellaViewModel::isDetectingChanged,
                        &PardellaViewModel::enabledCategoriesChanged, &PardellaViewModel::customKeywordsChanged})
        connect(model_, signal, this, &DetectionSection::refresh);
    refresh();
}

bool DetectionSection::isCategoryEnabled(SensitiveCategory category) const
{
    return model_->enabledCategories().count(category) > 0;
}

// Changes one category in a copy of the model's set, so the others keep their state. Inserting one
// that is present or erasing one that is absent leaves the set as it was.
void DetectionSection::setCategoryEnabled(SensitiveCategory category, bool enabled)
{
    CategorySet set = model_->enabledCategories();
    if (enabled)
        set.insert(category);
    else
        set.erase(category);
    model_->setEnabledCategories(std::move(set));
}

// Return gets here even while the add button is disabled, so a blank draft must be handled. The
// field is cleared in every case, also when a blank or duplicate word left the model unchanged.
void DetectionSection::addCustomKeyword()
{
    if (auto keywords = keywordsAfterAdding(model_->customKeywords(), field_->text()))
        model_->setCustomKeywords(std::move(*keywords));
    field_->clear();
}

void DetectionSection::removeCustomKeyword(const QString& keyword)
{
    model_->setCustomKeywords(keywordsAfterRemoving(model_->customKeywords(), keyword));
}

// Clearing a field that holds text emits textChanged, which also disables the add button.
void DetectionSection::clearKeywordDraft() { field_->clear(); }

void DetectionSection::refresh()
{
    const bool detecting = model_->isDetecting();
    // Detection needs an image and must not be started again while it runs.
    detect_->setEnabled(!model_->baseImage().isNull() && !detecting);
    detect_->setBusy(detecting);
    detect_->setSymbol(QStringLiteral("sparkles"));
    detect_->setText(detecting ? QStringLiteral("正在本机识别…") : QStringLiteral("一键识别图中隐私信息"));

    // The flag has to span the whole loop, because setChecked() emits toggled() at once, before it
    // returns.
    syncing_ = true;
    for (CategoryCheckBox* box : boxes_) {
        const bool on = isCategoryEnabled(box->category());
        if (box->isChecked() != on)
            box->setChecked(on);
    }
    syncing_ = false;
    chips_->setKeywords(model_->customKeywords());
}

} // namespace pardella
