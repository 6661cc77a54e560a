// The foot of the inspector: export format, scale and quality, or the size limit with its
// target; the size the export will have, the saving against the opened file, the count of
// metadata tags left out, and the copy and export buttons. It keeps no settings of its own:
// it shows the editor model and writes each change straight back.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace pardella {

class PardellaViewModel;

namespace controls {
class BusySpinner;
class PanelButton;
class SegmentTrack;
class SwitchToggle;
} // namespace controls

class ExportFooter : public QWidget {
    Q_OBJECT
public:
    explicit ExportFooter(PardellaViewModel* model, QWidget* parent = nullptr);

    void applyTargetPreset(int kb);
    // Commits the custom size field: a whole number is written clamped to 30...5000; any
    // other text is dropped and the field shows the current target again.
    void commitCustomTarget();

private:
    void sync();
    void showTargetInField();

    PardellaViewModel* model_;
    bool syncing_ = false;

    controls::SwitchToggle* limitSwitch_ = nullptr;
    QWidget* targetChips_ = nullptr;
    QWidget* customRow_ = nullptr;
    QLineEdit* customField_ = nullptr;
    QCheckBox* enhanceToggle_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    controls::SegmentTrack* formatTrack_ = nullptr;
    controls::SegmentTrack* scaleTrack_ = nullptr;
    QWidget* qualityRow_ = nullptr;
    QSlider* qualitySlider_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    controls::BusySpinner* sizeSpinner_ = nullptr;
    QLabel* sizeText_ = nullptr;
    QLabel* savingLabel_ = nullptr;
    QLabel* metadataLabel_ = nullptr;
    controls::PanelButton* copyButton_ = nullptr;
    controls::PanelButton* exportButton_ = nullptr;
};

} // namespace pardella
