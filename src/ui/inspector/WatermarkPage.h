// The watermark page of the inspector: the watermark switch, text presets and saved
// templates, size and density, colour, opacity and angle. It keeps no settings of its own:
// every control shows the editor model's `watermark` and writes the whole value back at
// once; saved templates live in the model's `watermarkTemplates`.
#pragma once

#include "imaging/ValueTypes.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace pardella {

class PardellaViewModel;

namespace controls {
class PanelButton;
class PresetChip;
class SegmentTrack;
class SwitchToggle;
} // namespace controls

class WatermarkPage : public QWidget {
    Q_OBJECT
public:
    explicit WatermarkPage(PardellaViewModel* model, QWidget* parent = nullptr);

    // The page's actions; each is one write to the model.
    void applyWatermarkTextPreset(const QString& text);
    void saveCurrentAsTemplate();
    void applyWatermarkTemplate(const WatermarkConfig& config);
    void deleteWatermarkTemplate(qsizetype position);
    void applyFontSizePreset(double size);
    void applyDensityPreset(double density);
    void applyAnglePreset(int degrees);

private:
    template <typename Change>
    void writeWatermark(Change change);
    void syncWatermark();
    void syncTemplates();
    QWidget* buildBasics();
    QWidget* buildSize();
    QWidget* buildColor();

    PardellaViewModel* model_;
    bool syncing_ = false;

    controls::SwitchToggle* enableSwitch_ = nullptr;
    controls::PanelButton* saveButton_ = nullptr;
    QWidget* templateBox_ = nullptr;
    QVBoxLayout* templateRows_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QCheckBox* dateToggle_ = nullptr;
    QLabel* fontSizeValue_ = nullptr;
    std::vector<controls::PresetChip*> fontSizeChips_;
    QSlider* fontSizeSlider_ = nullptr;
    QLabel* densityValue_ = nullptr;
    std::vector<controls::PresetChip*> densityChips_;
    QSlider* densitySlider_ = nullptr;
    controls::SegmentTrack* colorPicker_ = nullptr;
    QLabel* opacityValue_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* angleValue_ = nullptr;
    QSlider* angleSlider_ = nullptr;
};

} // namespace pardella
