/*
 * Builds the watermark page as a column of three sections and keeps it in step with the view
 * model. A change made in a control edits a copy of the model's config and hands it back through
 * writeWatermark; the model's watermarkChanged signal then runs syncWatermark, which puts the
 * values into the controls. Saved templates go the same way round through
 * watermarkTemplatesChanged and syncTemplates. The flag syncing_ keeps a refresh from being taken
 * for user input. The build functions must run before the first sync, because the sync functions
 * use the widget pointers those functions fill in.
 */
#include "WatermarkPage.h"

#include "Inspector.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "WatermarkControls.h"
#include "WatermarkTexts.h"

#include "model/PardellaViewModel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pardella {

using controls::ControlSize;
using controls::PanelButton;
using controls::PresetChip;
using controls::SegmentTrack;
using controls::SwitchToggle;

namespace {

// Sliders run on whole steps; these are the steps per unit of each setting.
constexpr int densitySteps = 1000;
// An opacity of 0.35 is slider position 350, so the slider's range of 100 to 700 stands for 0.1 to
// 0.7.
constexpr int opacitySteps = 1000;
// Tenths of a degree: 12.5 degrees is position 125, and the range of -600 to 600 stands for -60 to
// 60 degrees.
constexpr int angleSteps = 10;

// Turns a setting into a position inside the slider's own range, so the range must be set first.
// Only the handle is limited: an opacity of 0.85 gives 850 and is shown at 700, while the config
// keeps 0.85.
int sliderPosition(double value, int steps, const QSlider* slider)
{
    // NaN would pass through std::clamp and has no defined conversion to int. Positive infinity
    // goes to the right end; negative infinity and NaN, for which the comparison is false, go to
    // the left end.
    if (!std::isfinite(value))
        return value > 0 ? slider->maximum() : slider->minimum();
    // Rounding keeps a product that falls a hair below a whole step from dropping to the step
    // before it; 12.34 degrees gives 123.4 and so position 123.
    const double scaled = std::round(value * steps);
    // The clamp is done on doubles, before the cast, because converting a double too large for int
    // is undefined.
    return int(std::clamp(scaled, double(slider->minimum()), double(slider->maximum())));
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, bool secondary = false)
{
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format, and a text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        theme::setTextColor(label, theme::secondaryColor());
    return label;
}

// The name is copied into a QString, so the caller's buffer need not outlive the call.
QSlider* makeSlider(int minimum, int maximum, QWidget* parent, const char* name)
{
    auto* slider = new controls::FocusWheelSlider(parent);
    slider->setObjectName(QLatin1String(name));
    // This can already move the value: a new slider stands at 0, and a minimum of 36 lifts it to
    // 36 and emits valueChanged. Callers therefore connect their handlers only after this function
    // has returned.
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // A page is a tenth of the range: 36 to 180 gives 144 / 10 = 14 steps. The lower bound of 1
    // keeps paging alive for ranges shorter than ten.
    slider->setPageStep(std::max(1, (maximum - minimum) / 10));
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, theme::accentColor());
    slider->setPalette(palette);
    return slider;
}

// A title on the left and a value on the right, for the slider blocks.
QWidget* captionRow(QWidget* parent, QLabel* title, QLabel* value)
{
    // Adding the labels to this layout makes them children of the row, whatever parent they were
    // created with.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(title);
    h->addStretch(1);
    h->addWidget(value);
    return row;
}

} // namespace

WatermarkPage::WatermarkPage(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new InspectorSection(QStringLiteral("防盗水印"), QStringLiteral("seal"), false, buildBasics(), this));
    column->addWidget(new InspectorSection(QStringLiteral("大小与铺设密度"), QStringLiteral("textformat.size"), true,
                                           buildSize(), this));
    column->addWidget(new InspectorSection(QStringLiteral("颜色与倾斜角度"), QStringLiteral("paintpalette"), true,
                                           buildColor(), this));
    column->addStretch(1);

    // Connected after the sections are built, since both slots write to controls that must exist
    // by then.
    connect(model_, &PardellaViewModel::watermarkChanged, this, &WatermarkPage::syncWatermark);
    connect(model_, &PardellaViewModel::watermarkTemplatesChanged, this, &WatermarkPage::syncTemplates);
    // The signals report later changes only, so the first fill is done by hand.
    syncWatermark();
    syncTemplates();
}

// --- Sections ------------------------------------------------------------------------

QWidget* WatermarkPage::buildBasics()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    enableSwitch_ = new SwitchToggle(QStringLiteral("启用防盗水印"), ControlSize::regular, box);
    enableSwitch_->setObjectName(QStringLiteral("watermarkEnabled"));
    enableSwitch_->setLabelFont(theme::subheadlineSemibold());
    enableSwitch_->setStretchLabel(true);
    // clicked, unlike toggled, is not emitted by setChecked, so a refresh from the model doesn't
    // come back through here.
    connect(enableSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        if (!syncing_)
            writeWatermark([on](WatermarkConfig& w) { w.isEnabled = on; });
    });
    column->addWidget(enableSwitch_);

    column->addWidget(plainLabel(QStringLiteral("常用文案"), theme::subheadlineSemibold(), box));

    auto* grid = new QWidget(box);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setVerticalSpacing(6);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    int index = 0;
    for (const auto& preset : watermarkTextPresets()) {
        auto* chip = new PanelButton(preset.label, ControlSize::small, false, grid);
        chip->setObjectName(QStringLiteral("textPreset:") + preset.label);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // An explicit minimum replaces the one from the size hint, so a long label can't force its
        // column wider than the other; the equal stretches then share the width.
        chip->setMinimumWidth(10);
        // The handler keeps its own copy of the text and doesn't depend on the loop's reference.
        const QString text = preset.text;
        connect(chip, &QAbstractButton::clicked, this, [this, text] { applyWatermarkTextPreset(text); });
        // Fills two columns row by row: the fifth preset has index 4 and lands in row 2, column 0.
        gridLayout->addWidget(chip, index / 2, index % 2);
        ++index;
    }
    column->addWidget(grid);

    // The count of 0 is only a start value; syncTemplates sets the real title at the end of the
    // constructor.
    saveButton_ = new PanelButton(saveTemplateTitle(0), ControlSize::small, false, box);
    saveButton_->setObjectName(QStringLiteral("saveTemplate"));
    connect(saveButton_, &QAbstractButton::clicked, this, &WatermarkPage::saveCurrentAsTemplate);
    column->addWidget(saveButton_, 0, Qt::AlignLeft);

    // The rows get a box of their own, so syncTemplates can empty its layout without touching the
    // neighbouring controls.
    templateBox_ = new QWidget(box);
    templateRows_ = new QVBoxLayout(templateBox_);
    templateRows_->setContentsMargins(0, 0, 0, 0);
    // The rows are entries of the section's column: 10 apart, like everything around them.
    templateRows_->setSpacing(10);
    column->addWidget(templateBox_);

    textField_ = new QLineEdit(box);
    textField_->setObjectName(QStringLiteral("watermarkText"));
    textField_->setPlaceholderText(QStringLiteral("水印内容"));
    // textEdited reports typing but not setText, so text put in by syncWatermark is not written
    // back.
    connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!syncing_)
            writeWatermark([&text](WatermarkConfig& w) { w.text = text; });
    });
    column->addWidget(textField_);

    dateToggle_ = new QCheckBox(QStringLiteral("附加当天日期"), box);
    dateToggle_->setObjectName(QStringLiteral("appendDate"));
    dateToggle_->setFont(theme::captionFont());
    connect(dateToggle_, &QAbstractButton::clicked, this, [this](bool on) {
        if (!syncing_)
            writeWatermark([on](WatermarkConfig& w) { w.appendCurrentDate = on; });
    });
    column->addWidget(dateToggle_);
    return box;
}

QWidget* WatermarkPage::buildSize()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    fontSizeValue_ = plainLabel(QString(), theme::monospacedDigitFont(theme::captionSize), box, true);
    fontSizeValue_->setObjectName(QStringLiteral("fontSizeValue"));
    column->addWidget(captionRow(box, plainLabel(QStringLiteral("字号"), theme::subheadlineSemibold(), box),
                                 fontSizeValue_));

    auto* fontChips = new QWidget(box);
    auto* fontRow = new QHBoxLayout(fontChips);
    fontRow->setContentsMargins(0, 0, 0, 0);
    fontRow->setSpacing(5);
    for (const auto& preset : watermarkFontSizePresets()) {
        auto* chip = new PresetChip(preset.label, fontChips);
        chip->setObjectName(QStringLiteral("fontSizePreset:") + preset.label);
        const double size = preset.fontSize;
        connect(chip, &QAbstractButton::clicked, this, [this, size] { applyFontSizePreset(size); });
        fontRow->addWidget(chip, 1);
        // Stored in preset order, because syncWatermark pairs chip i with preset i.
        fontSizeChips_.push_back(chip);
    }
    column->addWidget(fontChips);

    fontSizeSlider_ = makeSlider(36, 180, box, "fontSizeSlider");
    // valueChanged also fires when code moves the slider, so the guard matters more here than on
    // the buttons: without it, a refresh could replace a size of 40.4 with the rounded 40.
    connect(fontSizeSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!syncing_)
            writeWatermark([value](WatermarkConfig& w) { w.fontSize = value; });
    });
    column->addWidget(fontSizeSlider_);

    densityValue_ = plainLabel(QString(), theme::font(theme::captionSize), box, true);
    densityValue_->setObjectName(QStringLiteral("densityValue"));
    column->addWidget(captionRow(box, plainLabel(QStringLiteral("铺设密度"), theme::subheadlineSemibold(), box),
                                 densityValue_));

    auto* densityChips = new QWidget(box);
    auto* densityRow = new QHBoxLayout(densityChips);
    densityRow->setContentsMargins(0, 0, 0, 0);
    densityRow->setSpacing(5);
    for (const auto& preset : watermarkDensityPresets()) {
        auto* chip = new PresetChip(preset.label, densityChips);
        chip->setObjectName(QStringLiteral("densityPreset:") + preset.label);
        // A chip writes its preset's exact value, not one rounded to a slider step.
        const double density = preset.density;
        connect(chip, &QAbstractButton::clicked, this, [this, density] { applyDensityPreset(density); });
        densityRow->addWidget(chip, 1);
        densityChips_.push_back(chip);
    }
    column->addWidget(densityChips);

    // Positions 0 to 1000 cover densities from 0 to 1; position 350 is written as 0.35.
    densitySlider_ = makeSlider(0, densitySteps, box, "densitySlider");
    connect(densitySlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!syncing_)
            writeWatermark([value](WatermarkConfig& w) { w.density = double(value) / densitySteps; });
    });
    column->addWidget(densitySlider_);

    auto* scale = new QWidget(box);
    auto* scaleRow = new QHBoxLayout(scale);
    scaleRow->setContentsMargins(0, 0, 0, 0);
    scaleRow->addWidget(plainLabel(QStringLiteral("稀疏"), theme::caption2Font(), scale, true));
    scaleRow->addStretch(1);
    scaleRow->addWidget(plainLabel(QStringLiteral("密集"), theme::caption2Font(), scale, true));
    column->addWidget(scale);
    return box;
}

QWidget* WatermarkPage::buildColor()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QStringList colorTitles;
    // Titles follow the order of allWatermarkColors, so a segment's index is also the position of
    // its colour in that list.
    for (WatermarkColor c : allWatermarkColors)
        colorTitles << title(c);
    colorPicker_ = new SegmentTrack(colorTitles, box);
    colorPicker_->setObjectName(QStringLiteral("watermarkColor"));
    colorPicker_->setAccessibleName(QStringLiteral("水印颜色"));
    // A click doesn't move the selection by itself. The colour goes to the model, and
    // syncWatermark selects the segment once the change is reported.
    connect(colorPicker_, &SegmentTrack::segmentClicked, this, [this](int index) {
        if (syncing_ || index < 0 || size_t(index) >= allWatermarkColors.size())
            return;
        const WatermarkColor color = allWatermarkColors[size_t(index)];
        writeWatermark([color](WatermarkConfig& w) { w.color = color; });
    });
    column->addWidget(colorPicker_);

    // The label and slider are passed as references to the member pointers, which are filled in
    // here. The name is the stem of both object names: "opacity" gives "opacityValue" and
    // "opacitySlider".
    auto sliderBlock = [&](const QString& title, QLabel*& value, QSlider*& slider, int lo, int hi, const char* name) {
        auto* block = new QWidget(box);
        auto* v = new QVBoxLayout(block);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        value = plainLabel(QString(), theme::monospacedDigitFont(theme::captionSize), block, true);
        value->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
        v->addWidget(captionRow(block, plainLabel(title, theme::subheadlineSemibold(), block), value));
        // The temporary byte array lives until the end of this statement, long enough for
        // makeSlider to copy the name.
        slider = makeSlider(lo, hi, block, (QByteArray(name) + "Slider").constData());
        v->addWidget(slider);
        column->addWidget(block);
    };
    sliderBlock(QStringLiteral("不透明度"), opacityValue_, opacitySlider_, 100, 700, "opacity");
    // Connected after the block is built: setting the range lifts the slider from 0 to 100, which
    // would otherwise write an opacity of 0.1 into the model.
    connect(opacitySlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!syncing_)
            writeWatermark([value](WatermarkConfig& w) { w.opacity = double(value) / opacitySteps; });
    });
    sliderBlock(QStringLiteral("旋转角度"), angleValue_, angleSlider_, -600, 600, "angle");
    connect(angleSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!syncing_)
            writeWatermark([value](WatermarkConfig& w) { w.angleDegrees = double(value) / angleSteps; });
    });

    auto* presets = new QWidget(box);
    auto* presetRow = new QHBoxLayout(presets);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->addWidget(plainLabel(QStringLiteral("角度预设"), theme::captionFont(), presets, true));
    presetRow->addStretch(1);
    for (int degrees : watermarkAnglePresets()) {
        auto* button = new PanelButton(anglePresetLabel(degrees), ControlSize::small, false, presets);
        button->setObjectName(QStringLiteral("anglePreset:%1").arg(degrees));
        connect(button, &QAbstractButton::clicked, this, [this, degrees] { applyAnglePreset(degrees); });
        presetRow->addWidget(button);
    }
    column->addWidget(presets);
    return box;
}

// --- Writing ---------------------------------------------------------------------------

template <typename Change>
void WatermarkPage::writeWatermark(Change change)
{
    // Works on a copy of the whole config, so fields the change doesn't touch keep their values
    // and the model gets the result in one call. The change has run by the time this returns,
    // which is why callers may capture their arguments by reference.
    WatermarkConfig value = model_->watermark();
    change(value);
    model_->setWatermark(std::move(value));
}

void WatermarkPage::applyWatermarkTextPreset(const QString& text)
{
    writeWatermark([&text](WatermarkConfig& w) { w.text = text; });
}

void WatermarkPage::saveCurrentAsTemplate()
{
    // An empty result means there is nothing to store, and the model's list is left as it is.
    if (auto list = templatesAfterSaving(model_->watermarkTemplates(), model_->watermark()))
        model_->setWatermarkTemplates(std::move(*list));
}

// Replaces the whole config, including the on/off state and the date option, not just the text.
void WatermarkPage::applyWatermarkTemplate(const WatermarkConfig& config) { model_->setWatermark(config); }

void WatermarkPage::deleteWatermarkTemplate(qsizetype position)
{
    // The position is the row's index when the rows were last built. It stays valid because
    // syncTemplates rebuilds them with fresh positions whenever the model reports a changed list.
    if (auto list = templatesAfterDeleting(model_->watermarkTemplates(), position))
        model_->setWatermarkTemplates(std::move(*list));
}

void WatermarkPage::applyFontSizePreset(double size)
{
    writeWatermark([size](WatermarkConfig& w) { w.fontSize = size; });
}

void WatermarkPage::applyDensityPreset(double density)
{
    writeWatermark([density](WatermarkConfig& w) { w.density = density; });
}

void WatermarkPage::applyAnglePreset(int degrees)
{
    writeWatermark([degrees](WatermarkConfig& w) { w.angleDegrees = double(degrees); });
}

// --- Showing the model ----------------------------------------------------------------

void WatermarkPage::syncWatermark()
{
    // A change reported while the controls are being filled is ignored, so a refresh can't nest
    // inside itself.
    if (syncing_)
        return;
    syncing_ = true;
    const WatermarkConfig& w = model_->watermark();

    auto setChecked = [](QAbstractButton* button, bool on) {
        if (button->isChecked() != on) {
            const QSignalBlocker block(button);
            button->setChecked(on);
            button->update();
        }
    };
    auto setSlider = [](QSlider* slider, int position) {
        if (slider->value() != position) {
            // Stops valueChanged from writing the rounded position back: a density of 0.3504 is
            // shown at 350 and must not become 0.35. The handle still moves, as QSlider redraws
            // itself without the signal.
            const QSignalBlocker block(slider);
            slider->setValue(position);
        }
    };
    auto setLabel = [](QLabel* label, const QString& text) {
        if (label->text() != text)
            label->setText(text);
    };

    setChecked(enableSwitch_, w.isEnabled);
    // Only a text that differs is put back, so typing keeps its cursor.
    if (textField_->text() != w.text) {
        const QSignalBlocker block(textField_);
        textField_->setText(w.text);
    }
    setChecked(dateToggle_, w.appendCurrentDate);

    setLabel(fontSizeValue_, fontSizeValueText(w.fontSize));
    const auto& sizes = watermarkFontSizePresets();
    // Relies on the chips having been created from this same preset list, in the same order.
    for (size_t i = 0; i < fontSizeChips_.size(); ++i)
        fontSizeChips_[i]->setSelected(fontSizeChipSelected(w.fontSize, sizes[i].fontSize));
    // Font sizes use one step per unit, so 40.4 is shown at 40.
    setSlider(fontSizeSlider_, sliderPosition(w.fontSize, 1, fontSizeSlider_));

    setLabel(densityValue_, densityLabel(w.density));
    const auto& densities = watermarkDensityPresets();
    for (size_t i = 0; i < densityChips_.size(); ++i)
        densityChips_[i]->setSelected(densityChipSelected(w.density, densities[i].density));
    setSlider(densitySlider_, sliderPosition(w.density, densitySteps, densitySlider_));

    // Looks up the segment by colour; a colour that isn't in the list leaves the selection
    // unchanged.
    for (size_t i = 0; i < allWatermarkColors.size(); ++i)
        if (allWatermarkColors[i] == w.color && colorPicker_->selectedIndex() != int(i))
            colorPicker_->setSelectedIndex(int(i));

    setLabel(opacityValue_, opacityValueText(w.opacity));
    setSlider(opacitySlider_, sliderPosition(w.opacity, opacitySteps, opacitySlider_));
    setLabel(angleValue_, angleValueText(w.angleDegrees));
    setSlider(angleSlider_, sliderPosition(w.angleDegrees, angleSteps, angleSlider_));
    syncing_ = false;
}

void WatermarkPage::syncTemplates()
{
    const auto& templates = model_->watermarkTemplates();
    saveButton_->setTitle(saveTemplateTitle(templates.size()));
    // At the limit the button is disabled, and it comes back once a template is deleted.
    saveButton_->setEnabled(templates.size() < watermarkTemplateLimit);

    // Rows are rebuilt; a row that is handling its own click goes away once it returns.
    while (QLayoutItem* item = templateRows_->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately.
        if (QWidget* w = item->widget()) {
            // Deferred deletion leaves the old row alive until control returns to the event loop;
            // hiding it keeps it from showing beside the new rows.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (size_t i = 0; i < templates.size(); ++i) {
        // Copied so that the handler below holds its own config, independent of the model's list,
        // which may change while the row exists.
        const WatermarkConfig config = templates[i];
        const qsizetype position = qsizetype(i);
        auto* row = new QWidget(templateBox_);
        row->setObjectName(QStringLiteral("templateRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* apply = new PanelButton(config.text, ControlSize::small, false, row);
        apply->setObjectName(QStringLiteral("templateApply"));
        apply->setFont(theme::captionFont());
        // Template texts can be long; cutting them leaves room for the delete button in the row.
        apply->setElideText(true);
        apply->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(apply, &QAbstractButton::clicked, this, [this, config] { applyWatermarkTemplate(config); });
        h->addWidget(apply, 0);
        // Takes up the spare width, which keeps the delete button at the right edge however short
        // the text is.
        h->addStretch(1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("templateDelete"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme::secondaryColor()));
        remove->setIconSize(QSize(13, 13));
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this, [this, position] { deleteWatermarkTemplate(position); });
        h->addWidget(remove);
        templateRows_->addWidget(row);
    }
    // A hidden box is skipped by the column layout, so an empty list leaves no doubled gap between
    // the save button and the text field.
    templateBox_->setVisible(!templates.empty());
}

} // namespace pardella
