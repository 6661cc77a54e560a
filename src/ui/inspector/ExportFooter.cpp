/*
 * Builds the footer's widgets once, in the constructor, and afterwards keeps them equal to the
 * view model. User input goes out through the model's setters; the model's change signals come
 * back to sync(), which rereads the state and updates the widgets from it. syncing_ is true while
 * sync() runs, so a handler that checks it writes nothing back to the model and a nested sync()
 * returns at once. The custom target field is an exception to this mirroring: sync() leaves typed
 * text alone until commitCustomTarget() has dealt with it. The wording, rounding and target checks
 * come from ExportTexts.
 */
#include "ExportFooter.h"

#include "ByteFormat.h"
#include "ExportTexts.h"
#include "ui/look/Theme.h"
#include "WatermarkControls.h"

#include "model/PardellaViewModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pardella {

using controls::BusySpinner;
using controls::ControlSize;
using controls::PanelButton;
using controls::SegmentTrack;
using controls::SwitchToggle;

namespace {

QColor successGreen() { return QColor(0x28, 0xCD, 0x41); }

// Restyles a label only when its look changes, so frequent model signals stay cheap.
void setLook(QLabel* label, const QFont& font, const QColor& colour)
{
    if (label->font() != font)
        label->setFont(font);
    if (label->palette().color(QPalette::WindowText) != colour)
        theme::setTextColor(label, colour);
}

// Compares first, because sync() goes through its labels again for every model signal, even when
// the signal concerns just one of them.
void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// Plain text format stops QLabel from guessing the format, so a text that looks like markup is
// shown as it is written.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Returns the widget and hands its layout back through `row`, so the caller can fill the row and
// later hide it as one unit. A negative spacing keeps the layout's default; 0 or more replaces it.
QWidget* rowWidget(QWidget* parent, QHBoxLayout*& row, int spacing = -1)
{
    auto* w = new QWidget(parent);
    row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        row->setSpacing(spacing);
    return w;
}

} // namespace

ExportFooter::ExportFooter(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    limitSwitch_ = new SwitchToggle(QStringLiteral("限制最大体积"), ControlSize::small, this);
    limitSwitch_->setObjectName(QStringLiteral("limitExportSize"));
    // clicked comes from user activation and not from setChecked(), so when sync() sets the switch
    // this handler stays silent; the syncing_ test is a second barrier.
    connect(limitSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        if (!syncing_)
            model_->setLimitExportSize(on);
    });
    column->addWidget(limitSwitch_, 0, Qt::AlignLeft);

    // Target mode.
    QHBoxLayout* chips = nullptr;
    targetChips_ = rowWidget(this, chips);
    for (int kb : exportTargetPresets()) {
        auto* chip = new PanelButton(targetChipLabel(kb), ControlSize::mini, false, targetChips_);
        chip->setObjectName(QStringLiteral("targetPreset:%1").arg(kb));
        // kb is captured by value because the loop variable is gone by the time a chip is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, kb] { applyTargetPreset(kb); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addWidget(targetChips_);

    QHBoxLayout* custom = nullptr;
    customRow_ = rowWidget(this, custom);
    custom->addWidget(plainLabel(QStringLiteral("自定义 KB"), theme::captionFont(), customRow_));
    customField_ = new QLineEdit(customRow_);
    customField_->setObjectName(QStringLiteral("customTargetKB"));
    customField_->setPlaceholderText(QStringLiteral("30–5000"));
    customField_->setFont(theme::captionFont());
    customField_->setFixedWidth(75);
    // editingFinished comes on Return and when the field loses focus, so a typed number is
    // committed in both cases, without a button of its own.
    connect(customField_, &QLineEdit::editingFinished, this, &ExportFooter::commitCustomTarget);
    custom->addWidget(customField_);
    enhanceToggle_ = new QCheckBox(QStringLiteral("文字锐化保清"), customRow_);
    enhanceToggle_->setObjectName(QStringLiteral("enhanceDocumentText"));
    enhanceToggle_->setFont(theme::captionFont());
    connect(enhanceToggle_, &QAbstractButton::clicked, this, [this](bool on) {
        if (!syncing_)
            model_->setEnhanceDocumentText(on);
    });
    custom->addWidget(enhanceToggle_);
    custom->addStretch(1);
    column->addWidget(customRow_);

    statusLabel_ = plainLabel(QString(), theme::caption2Font(), this);
    statusLabel_->setObjectName(QStringLiteral("autoAdjustStatus"));
    statusLabel_->setWordWrap(true);
    theme::setTextColor(statusLabel_, theme::secondaryColor());
    column->addWidget(statusLabel_);

    // Plain mode.
    QStringList formats;
    for (ExportFormatChoice f : allExportFormatChoices)
        formats << title(f);
    formatTrack_ = new SegmentTrack(formats, this);
    formatTrack_->setObjectName(QStringLiteral("exportFormat"));
    // The track reports a position, which is turned back into a choice through the same array that
    // supplied the titles. The range check comes before the cast is used as an index, so a
    // negative or too large position is ignored.
    connect(formatTrack_, &SegmentTrack::segmentClicked, this, [this](int index) {
        if (!syncing_ && index >= 0 && size_t(index) < allExportFormatChoices.size())
            model_->setExportFormatChoice(allExportFormatChoices[size_t(index)]);
    });
    column->addWidget(formatTrack_);

    QStringList scales;
    for (ExportScale s : allExportScales)
        scales << title(s);
    scaleTrack_ = new SegmentTrack(scales, this);
    scaleTrack_->setObjectName(QStringLiteral("exportScale"));
    connect(scaleTrack_, &SegmentTrack::segmentClicked, this, [this](int index) {
        if (!syncing_ && index >= 0 && size_t(index) < allExportScales.size())
            model_->setExportScale(allExportScales[size_t(index)]);
    });
    column->addWidget(scaleTrack_);

    QHBoxLayout* quality = nullptr;
    qualityRow_ = rowWidget(this, quality);
    quality->addWidget(plainLabel(QStringLiteral("画质压缩"), theme::captionFont(), qualityRow_));
    qualitySlider_ = new controls::FocusWheelSlider(qualityRow_);
    qualitySlider_->setObjectName(QStringLiteral("jpegQuality"));
    // The slider counts in whole percent, while the model holds a fraction: position 88 stands for
    // 0.88. The range is set before valueChanged is connected, because raising the minimum to 50
    // moves a new slider from 0 to 50, and that jump must not reach the model as a chosen quality.
    qualitySlider_->setRange(50, 100);
    qualitySlider_->setSingleStep(1);
    qualitySlider_->setPageStep(5);
    {
        QPalette palette = qualitySlider_->palette();
        palette.setColor(QPalette::Highlight, theme::accentColor());
        qualitySlider_->setPalette(palette);
    }
    // Unlike clicked, valueChanged is also emitted for changes made by code, so sync() has to
    // block signals or hold syncing_ when it moves the slider. Otherwise the rounded position
    // would overwrite the model's exact fraction, for example 0.876 with 0.88.
    connect(qualitySlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!syncing_)
            model_->setJpegQuality(value / 100.0);
    });
    quality->addWidget(qualitySlider_, 1);
    qualityValue_ = plainLabel(QString(), theme::monospacedDigitFont(theme::captionSize), qualityRow_);
    qualityValue_->setObjectName(QStringLiteral("jpegQualityValue"));
    quality->addWidget(qualityValue_);
    column->addWidget(qualityRow_);

    // The size of the export.
    QHBoxLayout* size = nullptr;
    QWidget* sizeRow = rowWidget(this, size);
    size->addWidget(plainLabel(QStringLiteral("导出体积"), theme::font(theme::captionSize, QFont::DemiBold), sizeRow));
    size->addStretch(0);
    sizeSpinner_ = new BusySpinner(16, sizeRow);
    sizeSpinner_->setObjectName(QStringLiteral("sizeSpinner"));
    size->addWidget(sizeSpinner_);
    sizeText_ = new controls::FittingLabel(sizeRow);
    sizeText_->setFont(theme::captionFont());
    sizeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeText_->setObjectName(QStringLiteral("sizeText"));
    size->addWidget(sizeText_, 1);
    // sync() shows either the spinner or the text in this row; the minimum height limits how far
    // the row can shrink when they change places.
    sizeRow->setMinimumHeight(18);
    column->addWidget(sizeRow);

    savingLabel_ = plainLabel(QString(), theme::caption2Font(), this);
    savingLabel_->setObjectName(QStringLiteral("savingLine"));
    theme::setTextColor(savingLabel_, successGreen());
    column->addWidget(savingLabel_);

    metadataLabel_ = plainLabel(QString(), theme::caption2Font(), this);
    metadataLabel_->setObjectName(QStringLiteral("metadataLine"));
    metadataLabel_->setWordWrap(true);
    theme::setTextColor(metadataLabel_, theme::secondaryColor());
    column->addWidget(metadataLabel_);

    QHBoxLayout* buttons = nullptr;
    QWidget* buttonRow = rowWidget(this, buttons, 8);
    buttonRow->setObjectName(QStringLiteral("exportButtons"));
    copyButton_ = new PanelButton(QStringLiteral("复制成图"), ControlSize::regular, false, buttonRow);
    copyButton_->setObjectName(QStringLiteral("copyCleanImage"));
    copyButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(copyButton_, &QAbstractButton::clicked, model_, &PardellaViewModel::copyCleanImage);
    exportButton_ = new PanelButton(QStringLiteral("导出保存…"), ControlSize::regular, true, buttonRow);
    exportButton_->setObjectName(QStringLiteral("exportCleanImage"));
    exportButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(exportButton_, &QAbstractButton::clicked, model_, &PardellaViewModel::exportCleanImage);
    buttons->addWidget(copyButton_, 1);
    buttons->addWidget(exportButton_, 1);
    column->addWidget(buttonRow);

    // These signals share one signature, which is what lets a single list hold them. A new model
    // value shown by sync() needs its signal added here, or the footer keeps the old value until
    // another signal arrives.
    for (auto signal : {&PardellaViewModel::limitExportSizeChanged, &PardellaViewModel::targetKBChanged,
                        &PardellaViewModel::enhanceDocumentTextChanged, &PardellaViewModel::exportFormatChoiceChanged,
                        &PardellaViewModel::exportScaleChanged, &PardellaViewModel::jpegQualityChanged,
                        &PardellaViewModel::targetAppliedScaleChanged, &PardellaViewModel::targetAppliedQualityChanged,
                        &PardellaViewModel::isCalculatingSizeChanged, &PardellaViewModel::exactExportBytesChanged,
                        &PardellaViewModel::originalByteCountChanged, &PardellaViewModel::metadataReportChanged,
                        &PardellaViewModel::baseImageChanged, &PardellaViewModel::isWorkingOnExportChanged})
        connect(model_, signal, this, &ExportFooter::sync);
    // The signals report later changes only, so the first state is read here. This has to follow
    // the creation of the widgets, since sync() uses their pointers without checking them.
    sync();
}

// Writes to the model only; the field, the status and the size line follow when targetKBChanged
// calls sync(). The presets 200, 500 and 1024 lie within 30 to 5000, so they need no clamping.
void ExportFooter::applyTargetPreset(int kb) { model_->setTargetKB(kb); }

void ExportFooter::commitCustomTarget()
{
    if (syncing_)
        return;
    const std::optional<qint64> value = parseTargetKB(customField_->text());
    // Clearing the flag comes before the model is written, so that the sync() set off by the
    // change may already replace the typed text. It also matters when the typed text equals the
    // current target: showTargetInField() then has nothing to set, and a flag left on would keep
    // sync() from updating the field later.
    customField_->setModified(false);
    // Clamping is done in 64 bits before the cast, so a huge number cannot overflow int:
    // 9000000000 becomes 5000, and 10 becomes 30.
    if (value)
        model_->setTargetKB(int(clampedTargetKB(*value)));
    // Needed even after a successful write. With the target at 5000, typing 9000 leaves the value
    // as it was, so the field cannot count on a change signal to show 5000 again. After text that
    // is no number, this brings back the current target.
    showTargetInField();
}

void ExportFooter::showTargetInField()
{
    // The number is written in the default locale, with its group separators, and parseTargetKB()
    // reads it with the same locale by default, so "1,024" in an English locale goes both ways.
    const QString text = QLocale().toString(model_->targetKB());
    // An equal text is left alone because setText() would move the cursor to the end. When it does
    // run, setText() also clears the modified flag, so the field goes on following the model.
    if (customField_->text() != text) {
        const QSignalBlocker block(customField_);
        customField_->setText(text);
    }
}

void ExportFooter::sync()
{
    if (syncing_)
        return;
    // From here to the end there must be no early return: a flag left on would silence the
    // handlers and every later sync().
    syncing_ = true;
    const PardellaViewModel& m = *model_;
    // The switch shows limitExportSize(), but the choice of rows follows isTargetSizeActive().
    // With a target the chips, the custom row and the status are visible; without one the format
    // and scale tracks are, joined by the quality row when the format is JPEG.
    const bool target = m.isTargetSizeActive();
    const bool jpeg = m.exportFormatChoice() == ExportFormatChoice::jpeg;

    if (limitSwitch_->isChecked() != m.limitExportSize()) {
        const QSignalBlocker block(limitSwitch_);
        limitSwitch_->setChecked(m.limitExportSize());
        limitSwitch_->update();
    }

    targetChips_->setVisible(target);
    customRow_->setVisible(target);
    statusLabel_->setVisible(target);
    formatTrack_->setVisible(!target);
    scaleTrack_->setVisible(!target);
    qualityRow_->setVisible(!target && jpeg);

    // A text being typed stays until it is committed.
    if (!customField_->isModified())
        showTargetInField();
    if (enhanceToggle_->isChecked() != m.enhanceDocumentText()) {
        const QSignalBlocker block(enhanceToggle_);
        enhanceToggle_->setChecked(m.enhanceDocumentText());
    }
    setTextIfChanged(statusLabel_, autoAdjustStatusText(m.targetAppliedScale(), m.targetAppliedQuality()));

    // These positions must match the order of allExportFormatChoices, from which the track's
    // titles and its click handler are built.
    formatTrack_->setSelectedIndex(jpeg ? 1 : 0);
    for (size_t i = 0; i < allExportScales.size(); ++i)
        if (allExportScales[i] == m.exportScale())
            scaleTrack_->setSelectedIndex(int(i));
    const double q = m.jpegQuality();
    // Rounds to whole percent and keeps to the slider's range: 0.876 gives 88 and 0.3 gives 50.
    // Values that are not finite are sorted out first, since casting them to int is undefined:
    // positive infinity gives 100, NaN and negative infinity give 50.
    const int qualityPosition =
        std::isfinite(q) ? int(std::clamp(std::round(q * 100), 50.0, 100.0)) : (q > 0 ? 100 : 50);
    if (qualitySlider_->value() != qualityPosition) {
        const QSignalBlocker block(qualitySlider_);
        qualitySlider_->setValue(qualityPosition);
    }
    setTextIfChanged(qualityValue_, jpegQualityText(q));

    // Size indicator.
    sizeSpinner_->setVisible(m.isCalculatingSize());
    sizeText_->setVisible(!m.isCalculatingSize());
    const std::optional<qint64> bytes = m.exactExportBytes();
    // No byte count means there is no size to show yet, so a dash in the secondary colour stands
    // in for it.
    if (!bytes) {
        setTextIfChanged(sizeText_, QStringLiteral("—"));
        setLook(sizeText_, theme::captionFont(), theme::secondaryColor());
    } else {
        const QFont digits = theme::monospacedDigitFont(theme::captionSize, QFont::DemiBold);
        // With a target the text names the limit and turns green once it is met; at 200 KB, 204800
        // bytes are green and 204801 are not.
        if (target) {
            setTextIfChanged(sizeText_, targetSizeText(*bytes, m.targetKB()));
            setLook(sizeText_, digits, targetMet(*bytes, m.targetKB()) ? successGreen() : theme::primaryColor());
        } else {
            setTextIfChanged(sizeText_, formatFileByteCount(*bytes));
            setLook(sizeText_, digits, theme::primaryColor());
        }
    }

    // The label is hidden when there is no saving to report, so that it takes no space in the
    // column.
    const std::optional<QString> saving = savingText(m.originalByteCount(), bytes);
    savingLabel_->setVisible(saving.has_value());
    setTextIfChanged(savingLabel_, saving.value_or(QString()));
    setTextIfChanged(metadataLabel_, metadataLineText(m.metadataReport()));

    const bool busy = m.isWorkingOnExport();
    // Copying and exporting need an image and no export already under way. Both buttons are
    // disabled and marked busy together, whichever of them started the work.
    const bool canExport = !m.baseImage().isNull() && !busy;
    copyButton_->setEnabled(canExport);
    exportButton_->setEnabled(canExport);
    copyButton_->setBusy(busy);
    exportButton_->setBusy(busy);
    syncing_ = false;
}

} // namespace pardella
