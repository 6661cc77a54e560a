// The sheet that protects many image files at once: the user collects files into a list,
// picks what to detect, whether to lay the watermark over them and the output format, then
// chooses a folder; the files are processed one after another in the background and each
// row shows its outcome.
#pragma once

#include "Sheets.h"

#include "imaging/ValueTypes.h"
#include "sheets/BatchProcessor.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMimeData;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pardella {

class PardellaViewModel;

struct BatchItem {
    QUuid id;
    QString path;   // the source file
    QString size;   // "800 × 600"
    QString status; // one of the finished status texts
};

// The row status texts.
namespace batchstatus {
inline const QString waiting = QStringLiteral("等待处理");
inline const QString cancelled = QStringLiteral("已取消");
QString done(int regionCount); // "已完成 · N 处" or "已完成 · 未检出敏感项"
QString failed(const QString& description); // "失败：…"
} // namespace batchstatus

// The output choices of the format picker, in picker order.
inline constexpr int batchFormatCount = 5;
QString batchFormatTitle(int format);

// The settings snapshot of a run: the sheet's own choices plus the editor's watermark (its
// isEnabled replaced by the sheet's toggle), style, custom keywords and JPEG quality.
BatchOptions batchOptionsFor(const PardellaViewModel& model, bool detect, bool watermark,
                             const CategorySet& categories, int format);

class BatchExportSheet : public QDialog {
    Q_OBJECT

public:
    using ItemProcessor = std::function<BatchItemResult(const QString& sourcePath, const QString& folderPath,
                                                        const BatchOptions& options, std::stop_token stop)>;

    struct Options {
        SheetPanels panels;
        ItemProcessor process; // empty: processBatchItem; called on a worker thread
    };

    BatchExportSheet(PardellaViewModel* model, QWidget* parent = nullptr, Options options = {});
    ~BatchExportSheet() override;

    // --- State, for the window and tests ----------------------------------------------
    const std::vector<BatchItem>& items() const { return items_; }
    const CategorySet& categories() const { return categories_; }
    bool detect() const { return detect_; }
    bool watermarkEnabled() const { return watermark_; }
    int format() const { return format_; }
    bool running() const { return running_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    // --- Operations -----------------------------------------------------------------
    void chooseBatchImages();
    void addBatchItems(const QStringList& paths);
    void removeBatchItem(const QUuid& id);
    void handleBatchDrop(const QMimeData* mime);
    void importDroppedFileURL(const std::optional<QString>& path);
    void importDroppedImageData(const std::optional<QByteArray>& bytes);
    void startBatchExport();
    void cancelBatchExport();

    void setDetect(bool value);
    void setWatermarkEnabled(bool value);
    void setCategoryEnabled(SensitiveCategory category, bool enabled);
    void setFormat(int format);

protected:
    void done(int result) override;

private:
    void runBatchExport(const QString& folder, const BatchOptions& options);
    void processRow(std::size_t index, std::size_t count, const QString& folder, const BatchOptions& options);
    void finishRun();
    void handleBatchSheetDisappear();
    void buildViews();
    void rebuildRows();
    void updateViews();

    QPointer<PardellaViewModel> model_;
    Options options_;

    std::vector<BatchItem> items_;
    CategorySet categories_ = defaultEnabledCategories();
    bool detect_ = true;
    bool watermark_ = true;
    int format_ = 0;
    bool running_ = false;
    std::optional<std::stop_source> task_;
    std::optional<QString> errorMessage_;

    QLabel* countLabel_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox* detectToggle_ = nullptr;
    QWidget* categoryBox_ = nullptr;
    std::array<QCheckBox*, 11> categoryChecks_{};
    QLabel* keywordCaption_ = nullptr;
    QCheckBox* watermarkToggle_ = nullptr;
    QComboBox* formatPicker_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelRunButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
};

} // namespace pardella
