/*
 * Turns export settings and byte counts into the strings and yes/no answers the footer shows,
 * without touching widgets or keeping state. Target sizes pass through clampedTargetKB() wherever
 * they are compared or printed, so the verdict and the limit shown beside it agree.
 */
#include "ExportTexts.h"

#include "ByteFormat.h"

#include <algorithm>
#include <cmath>

namespace pardella {

const std::vector<int>& exportTargetPresets()
{
    static const std::vector<int> presets = {200, 500, 1024};
    return presets;
}

qint64 clampedTargetKB(qint64 targetKB) { return std::clamp<qint64>(targetKB, minimumTargetKB, maximumTargetKB); }

QString targetChipLabel(int kb)
{
    if (kb == 1024)
        return QStringLiteral("≤ 1 MB");
    return QStringLiteral("≤ ") + QString::number(kb) + QStringLiteral(" KB");
}

QString title(ExportFormatChoice choice)
{
    switch (choice) {
    case ExportFormatChoice::png:
        return QStringLiteral("PNG 无损");
    case ExportFormatChoice::jpeg:
        return QStringLiteral("JPEG 压缩");
    }
    // Reached only by a value outside the enumerators; it gives an empty title.
    return {};
}

QString title(ExportScale scale)
{
    switch (scale) {
    case ExportScale::original:
        return QStringLiteral("100% 原尺寸");
    case ExportScale::medium:
        return QStringLiteral("75%");
    case ExportScale::small:
        return QStringLiteral("50% 轻量");
    }
    return {};
}

qint64 roundedPercent(double fraction)
{
    const double value = std::round(fraction * 100); // halves away from zero
    // NaN and infinity become 0, and the clamp keeps the cast to qint64 within range. An ordinary
    // 0.125 becomes 12.5 and then 13.
    if (!std::isfinite(value))
        return 0;
    return qint64(std::clamp(value, -1e15, 1e15));
}

QString jpegQualityText(double quality) { return QString::number(roundedPercent(quality)) + QStringLiteral("%"); }

QString autoAdjustStatusText(std::optional<double> appliedScale, std::optional<double> appliedQuality)
{
    if (!appliedScale || !appliedQuality)
        return QStringLiteral("自动调整尺寸与画质以符合上限");
    // Both numbers go into one arg() call, so the text put in for the first is not searched for
    // place markers again.
    return QStringLiteral("已自动调整：%1% 尺寸 · %2% 画质")
        .arg(QLocale().toString(roundedPercent(*appliedScale)), QLocale().toString(roundedPercent(*appliedQuality)));
}

// The limit is inclusive and clamped first: a target of 10 counts as 30, which allows 30720 bytes.
bool targetMet(qint64 exportBytes, int targetKB) { return exportBytes <= clampedTargetKB(targetKB) * 1024; }

QString targetSizeText(qint64 exportBytes, int targetKB, const QLocale& locale)
{
    const qint64 kb = clampedTargetKB(targetKB);
    // The exact byte count settles what one decimal hides: 204801 bytes also read "200.0 KB" but
    // miss a 200 KB target.
    return QString::asprintf("%.1f", double(exportBytes) / 1024) + QStringLiteral(" KB (") +
           locale.toString(exportBytes) + QStringLiteral(" B) · ") +
           (targetMet(exportBytes, targetKB) ? QStringLiteral("已达标") : QStringLiteral("未达标")) +
           QStringLiteral(" (≤ ") + QString::number(kb) + QStringLiteral(" KB)");
}

std::optional<QString> savingText(std::optional<qint64> originalBytes, std::optional<qint64> exportBytes,
                                  const QLocale& locale)
{
    if (!originalBytes || !exportBytes || *exportBytes >= *originalBytes || *originalBytes <= 0)
        return std::nullopt;
    // Truncated, not rounded, so the saving is never overstated: 1000 bytes down to 335 is 66.5
    // and shows 66, and a saving below one percent shows 0. The test above keeps the divisor
    // positive.
    const double percent = (1.0 - double(*exportBytes) / double(*originalBytes)) * 100;
    return QStringLiteral("原图 %1 · 减小 %2%")
        .arg(formatFileByteCount(*originalBytes, locale), QString::number(qint64(std::trunc(percent))));
}

QString metadataLineText(const ImageMetadataReport& report)
{
    // Widening the first count makes the whole sum run in 64 bits.
    const qint64 total = qint64(report.gpsTagCount) + report.exifTagCount + report.tiffTagCount + report.iptcTagCount;
    return QStringLiteral("已自动抹除 GPS / 相机等隐私元数据") + QStringLiteral(" (") + QString::number(total) +
           QStringLiteral(")");
}

std::optional<qint64> parseTargetKB(const QString& text, const QLocale& locale)
{
    bool ok = false;
    // Group separators of the locale are accepted, a fraction is not. The range is left to the
    // caller, which clamps the result.
    const qint64 value = locale.toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace pardella
