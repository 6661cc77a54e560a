/*
 * Turns watermark values into display strings, preset lists and selected-chip answers, and
 * computes new template lists as plain values. Nothing here stores settings: the preset tables are
 * built on first use and never change, and the template functions work on a copy, so the caller
 * has to store the result itself.
 */
#include "WatermarkTexts.h"

#include <cmath>
#include <limits>

namespace pardella {

const std::vector<WatermarkDensityPreset>& watermarkDensityPresets()
{
    static const std::vector<WatermarkDensityPreset> presets = {
        {QStringLiteral("稀疏"), 0},
        {QStringLiteral("标准"), 0.38},
        {QStringLiteral("密集"), 0.72},
        {QStringLiteral("超密"), 1.0},
    };
    return presets;
}

const std::vector<int>& watermarkAnglePresets()
{
    static const std::vector<int> presets = {-45, -30, 30};
    return presets;
}

// Each limit lies between two neighbouring presets, so every preset gets its own name: 0 falls
// under 0.2, 0.38 under 0.55, 0.72 under 0.86, and 1.0 reaches the last return.
QString densityLabel(double density)
{
    if (density < 0.2)
        return QStringLiteral("稀疏");
    if (density < 0.55)
        return QStringLiteral("标准");
    if (density < 0.86)
        return QStringLiteral("密集");
    return QStringLiteral("超密");
}

QString truncatedDigits(double value)
{
    // NaN compares false with both limits below and would otherwise reach the cast.
    if (std::isnan(value))
        return QStringLiteral("—");
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (t >= limit)
        return QString::number(std::numeric_limits<qint64>::max());
    // -2^63 itself still fits a qint64, hence the strict comparison. Casting a double outside the
    // range is undefined, so both checks come first.
    if (t < -limit)
        return QString::number(std::numeric_limits<qint64>::min());
    return QString::number(qint64(t));
}

QString fontSizeValueText(double fontSize) { return truncatedDigits(fontSize) + QStringLiteral(" pt"); }

QString opacityValueText(double opacity) { return truncatedDigits(opacity * 100) + QStringLiteral("%"); }

QString angleValueText(double angleDegrees) { return truncatedDigits(angleDegrees) + QStringLiteral("°"); }

QString anglePresetLabel(int degrees)
{
    return (degrees > 0 ? QStringLiteral("+") : QString()) + QString::number(degrees) + QStringLiteral("°");
}

QString saveTemplateTitle(size_t templateCount)
{
    return QStringLiteral("保存当前样式为模板") + QStringLiteral(" (%1/8)").arg(qulonglong(templateCount));
}

bool fontSizeChipSelected(double fontSize, double presetSize) { return fontSize == presetSize; }

// The tolerance lets 0.39 select the 0.38 chip, while 0.41 selects none.
bool densityChipSelected(double density, double presetDensity) { return std::abs(density - presetDensity) < 0.02; }

std::optional<std::vector<WatermarkConfig>> templatesAfterSaving(const std::vector<WatermarkConfig>& templates,
                                                                  const WatermarkConfig& current)
{
    // A full list yields nullopt instead of a copy, which tells the caller there is nothing to
    // write.
    if (templates.size() >= watermarkTemplateLimit)
        return std::nullopt;
    auto out = templates;
    out.push_back(current);
    return out;
}

std::optional<std::vector<WatermarkConfig>> templatesAfterDeleting(const std::vector<WatermarkConfig>& templates,
                                                                    qsizetype position)
{
    if (position < 0 || size_t(position) >= templates.size())
        return std::nullopt;
    auto out = templates;
    out.erase(out.begin() + position);
    return out;
}

} // namespace pardella
