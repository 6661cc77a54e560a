// What the parts of the editor model's definition share: the outcome of a background job,
// the texts of several banners and the values handed between the main thread and workers.
// Only the model's own files include this.
#pragma once

#include "PardellaViewModel.h"

#include <QPointer>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace pardella {
namespace model_internal {

inline const QString noImageText = QStringLiteral("请先打开一张图片。");
inline const QString copiedText = QStringLiteral("已复制干净图片到剪贴板（已彻底清除原图 GPS/EXIF 元数据）");

// What a background job hands back: a value or the exception it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T, typename F>
inline void capture(Outcome<T>& outcome, F&& body)
{
    try {
        outcome.value = body();
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

inline QString describe(const std::exception_ptr& error) { return describeError(error, QStringLiteral("未知错误")); }

inline bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

inline void cancel(const std::shared_ptr<std::stop_source>& task)
{
    if (task)
        task->request_stop();
}

inline QString exportFailedText(const QString& description) { return QStringLiteral("导出失败：") + description; }
inline QString copyFailedText(const QString& description) { return QStringLiteral("复制失败：") + description; }
inline QString targetNotMetText() { return QString::fromUtf8(description(PardellaViewModel::ExportError::targetNotMet)); }

} // namespace model_internal

struct PardellaViewModel::EstimateRequest {
    QImage image;
    ExportFormat format;
    double scale = 1;
    bool targetSize = false;
    qint64 budget = 0;
    bool enhance = true;
    RedactionStyle style = RedactionStyle::gaussianBlur;
    std::vector<RedactionRegion> regions;
    WatermarkConfig watermark;
    QUuid generation;
};

struct PardellaViewModel::EncodedPayload {
    QByteArray bytes;
    std::optional<double> appliedScale;
    std::optional<double> appliedQuality;
};

} // namespace pardella
