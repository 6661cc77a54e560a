// What the export footer shows, without widgets: the size indicator text and its colour
// rule, the saving line, the auto-adjust status, chip and segment titles, and the commit
// rule of the custom size field.
#pragma once

#include "model/PardellaViewModel.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace pardella {

const std::vector<int>& exportTargetPresets(); // 200, 500, 1024 (units of 1024 bytes)

inline constexpr int minimumTargetKB = 30;
inline constexpr int maximumTargetKB = 5000;

qint64 clampedTargetKB(qint64 targetKB);
QString targetChipLabel(int kb); // "≤ 1 MB" for 1024, else "≤ 200 KB"
QString title(ExportFormatChoice choice);
QString title(ExportScale scale);

// Whole percent, halves away from zero.
qint64 roundedPercent(double fraction);
QString jpegQualityText(double quality); // "88%"

QString autoAdjustStatusText(std::optional<double> appliedScale, std::optional<double> appliedQuality);

bool targetMet(qint64 exportBytes, int targetKB);
// "200.0 KB (204,800 B) · 已达标 (≤ 200 KB)"
QString targetSizeText(qint64 exportBytes, int targetKB, const QLocale& locale = QLocale());

// "原图 1 MB · 减小 66%" when the export is smaller than the opened file, else nothing.
std::optional<QString> savingText(std::optional<qint64> originalBytes, std::optional<qint64> exportBytes,
                                  const QLocale& locale = QLocale());

QString metadataLineText(const ImageMetadataReport& report);

// The custom size field's text as a whole number in the locale; nothing when it is none.
std::optional<qint64> parseTargetKB(const QString& text, const QLocale& locale = QLocale());

} // namespace pardella
