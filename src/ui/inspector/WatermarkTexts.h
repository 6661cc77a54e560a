// What the watermark page shows and how its buttons change the settings, without widgets:
// value texts, preset lists, chip selection and the template list operations.
#pragma once

#include "imaging/ValueTypes.h"

#include <QString>

#include <optional>
#include <vector>

namespace pardella {

struct WatermarkDensityPreset {
    QString label;
    double density;
};

const std::vector<WatermarkDensityPreset>& watermarkDensityPresets();
const std::vector<int>& watermarkAnglePresets();

inline constexpr size_t watermarkTemplateLimit = 8;

QString densityLabel(double density);

// A number truncated toward zero as decimal digits. A value beyond the 64-bit range
// saturates; a value that is no number reads "—".
QString truncatedDigits(double value);

QString fontSizeValueText(double fontSize);   // "60 pt"
QString opacityValueText(double opacity);     // "26%"
QString angleValueText(double angleDegrees);  // "-30°"
QString anglePresetLabel(int degrees);        // "+30°", "-45°"
QString saveTemplateTitle(size_t templateCount); // "保存当前样式为模板 (3/8)"

bool fontSizeChipSelected(double fontSize, double presetSize);
bool densityChipSelected(double density, double presetDensity);

// The list after saving `current`: one more entry while below the limit, else unchanged.
std::optional<std::vector<WatermarkConfig>> templatesAfterSaving(const std::vector<WatermarkConfig>& templates,
                                                                  const WatermarkConfig& current);
// The list without the entry at `position`; nothing when the position is not in the list.
std::optional<std::vector<WatermarkConfig>> templatesAfterDeleting(const std::vector<WatermarkConfig>& templates,
                                                                    qsizetype position);

} // namespace pardella
