/*
 * Holds the state of a batch run and mirrors it into the dialog's widgets. Setters change a field
 * and call updateViews, which writes the fields back to the controls, while rebuildRows recreates
 * the row widgets from items_. A run goes from startBatchExport to processRow, which hands one row
 * to a worker and starts the next row from its completion handler until finishRun clears running_.
 * Cancelling, closing and destroying the sheet share one signal, the stop source in task_. Views
 * must be built before updateViews or rebuildRows is called, since both use the widget pointers
 * unchecked.
 */
#include "BatchExportSheet.h"

#include "ui/look/DropAction.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include "model/PardellaViewModel.h"
#include "imaging/ImageLoader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pardella {

namespace {

QString tr5103(const char* text) { return QCoreApplication::translate("BatchExportSheet", text); }

// Stored texts go through the lookup when they are shown.
QString localized(const QString& stored)
{
    // The UTF-8 temporary lives until the end of the full expression, so its pointer is valid
    // during the lookup. A text without a translation comes back unchanged.
    return QCoreApplication::translate("BatchExportSheet", stored.toUtf8().constData());
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// The list accepts dropped files and image data and hands them to the sheet.
class BatchDropList final : public QListWidget {
public:
    // Drops are passed to onDrop instead of being inserted into the list's own model, so the rows
    // stay a picture of the sheet's items.
    BatchDropList(std::function<void(const QMimeData*)> onDrop, QWidget* parent)
        : QListWidget(parent), onDrop_(std::move(onDrop))
    {
        setAcceptDrops(true);
        // Drag events of a scroll area arrive at its viewport, which passes them on to the
        // handlers below.
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (carriesDroppableImages(event->mimeData()))
            acceptAsCopy(event);
        else
            event->ignore();
    }
    // The move handler repeats the enter check because the item view's own version would judge the
    // drag by what its model accepts and could refuse files from outside.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (carriesDroppableImages(event->mimeData()))
            acceptAsCopy(event);
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        // The payload goes to the sheet only if the copy action was accepted.
        if (acceptAsCopy(event))
            onDrop_(event->mimeData());
    }

private:
    std::function<void(const QMimeData*)> onDrop_;
};

// Carries one row's result from the worker to the completion handler. An empty regionCount means
// failure, so a count of 0 is still a success.
struct RowOutcome {
    std::optional<int> regionCount; // set on success
    QString error;
};

} // namespace

namespace batchstatus {

QString done(int regionCount)
{
    // A count of 3 gives "已完成 · 3 处"; 0 takes the separate text below, since the file was
    // processed but nothing was detected.
    if (regionCount > 0)
        return QStringLiteral("已完成 · %1 处").arg(regionCount);
    return QStringLiteral("已完成 · 未检出敏感项");
}

QString failed(const QString& description) { return QStringLiteral("失败：") + description; }

} // namespace batchstatus

// The number is the picker index, so these cases must keep the same order as those in
// batchOptionsFor and stay within batchFormatCount. Other numbers give an empty title.
QString batchFormatTitle(int format)
{
    switch (format) {
    case 0:
        return tr5103("PNG 无损");
    case 1:
        return tr5103("JPEG（当前质量）");
    case 2:
        return tr5103("≤ 200 KB");
    case 3:
        return tr5103("≤ 500 KB");
    case 4:
        return tr5103("≤ 1 MB");
    }
    return {};
}

// Copies what a run needs out of the model, so the worker never reads the model itself. Format 0
// sets neither a JPEG quality nor a target size; format 1 sets the quality alone; formats 2 to 4
// set both, for example 500 * 1024 = 512000 bytes for format 3.
BatchOptions batchOptionsFor(const PardellaViewModel& model, bool detect, bool watermark,
                             const CategorySet& categories, int format)
{
    BatchOptions options;
    options.detect = detect;
    options.watermark = model.watermark();
    // Must follow the copy above, which would otherwise overwrite the sheet's toggle with the
    // editor's own setting.
    options.watermark.isEnabled = watermark;
    options.style = model.selectedStyle();
    options.categories = categories;
    options.customKeywords = model.customKeywords();
    if (format != 0)
        options.jpegQuality = model.jpegQuality();
    switch (format) {
    case 2:
        options.targetBytes = 200 * 1024;
        break;
    case 3:
        options.targetBytes = 500 * 1024;
        break;
    case 4:
        options.targetBytes = 1024 * 1024;
        break;
    default:
        break;
    }
    return options;
}

// A null model is allowed: the keyword caption then shows "无" and startBatchExport returns at
// once. The caller may supply its own processor; an empty one is replaced here, so processRow can
// call it without a check.
BatchExportSheet::BatchExportSheet(PardellaViewModel* model, QWidget* parent, Options options)
    : QDialog(parent), model_(model), options_(std::move(options))
{
    options_.panels = options_.panels.withDesktopDefaults();
    if (!options_.process) {
        options_.process = [](const QString& source, const QString& folder, const BatchOptions& o,
                              std::stop_token stop) { return processBatchItem(source, folder, o, stop); };
    }
    setWindowTitle(tr5103("多图批量处理"));
    buildViews();
    // Keywords are edited outside this sheet, so the caption has to be refreshed when they change.
    if (model_)
        connect(model_, &PardellaViewModel::customKeywordsChanged, this, &BatchExportSheet::updateViews);
    rebuildRows();
    updateViews();
}

// Requests a stop without waiting for the worker. The work lambda captures copies and a stop
// token, not the sheet, and the token keeps the stop state alive after task_ is gone.
BatchExportSheet::~BatchExportSheet()
{
    if (task_)
        task_->request_stop();
}

// --- Views ---------------------------------------------------------------------------

void BatchExportSheet::buildViews()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(10);

    auto* title = new QLabel(tr5103("多图批量处理"), this);
    title->setFont(theme::font(theme::title2Size, QFont::Bold));
    stack->addWidget(title);

    auto* addRow = new QHBoxLayout;
    auto* add = new QPushButton(tr5103("添加图片…"), this);
    add->setObjectName(QStringLiteral("addImages"));
    // Push buttons in a dialog are auto-default unless told otherwise; switching it off keeps
    // Enter from opening the file chooser.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &BatchExportSheet::chooseBatchImages);
    addRow->addWidget(add);
    auto* hint = new QLabel(tr5103("也可拖入多张图片"), this);
    theme::setTextColor(hint, theme::secondaryColor());
    addRow->addWidget(hint);
    addRow->addStretch(1);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("count"));
    addRow->addWidget(countLabel_);
    stack->addLayout(addRow);

    list_ = new BatchDropList([this](const QMimeData* mime) { handleBatchDrop(mime); }, this);
    list_->setObjectName(QStringLiteral("items"));
    list_->setFixedHeight(150);
    stack->addWidget(list_);

    detectToggle_ = new QCheckBox(tr5103("自动离线识别并打码隐私信息"), this);
    detectToggle_->setObjectName(QStringLiteral("detect"));
    connect(detectToggle_, &QCheckBox::toggled, this, &BatchExportSheet::setDetect);
    stack->addWidget(detectToggle_);

    // One container for the category checks and the keyword caption, so updateViews can hide them
    // together when detection is off.
    categoryBox_ = new QWidget(this);
    auto* categoryStack = new QVBoxLayout(categoryBox_);
    categoryStack->setContentsMargins(0, 0, 0, 0);
    categoryStack->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Fills a grid of three columns row by row: i = 7 lands in row 7 / 3 = 2, column 7 % 3 = 1.
    // The index also ties categoryChecks_ to allSensitiveCategories, and that array has 11 slots,
    // so a longer category list needs a larger array.
    for (std::size_t i = 0; i < allSensitiveCategories.size(); ++i) {
        const SensitiveCategory category = allSensitiveCategories[i];
        auto* check =
            new QCheckBox(QCoreApplication::translate("BatchExportSheet", pardella::title(category).toUtf8().constData()),
                          categoryBox_);
        check->setObjectName(QStringLiteral("category.") + QString::fromUtf8(rawValue(category).data()));
        check->setFont(theme::captionFont());
        // An explicit minimum replaces the one derived from the label, so a long title cannot
        // force its column wider.
        check->setMinimumWidth(10);
        connect(check, &QCheckBox::toggled, this,
                [this, category](bool on) { setCategoryEnabled(category, on); });
        categoryChecks_[i] = check;
        grid->addWidget(check, int(i / 3), int(i % 3), Qt::AlignLeft);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    categoryStack->addLayout(grid);
    keywordCaption_ = new QLabel(categoryBox_);
    // Keywords are typed by the user; plain text keeps characters such as < from being read as
    // markup.
    keywordCaption_->setTextFormat(Qt::PlainText);
    keywordCaption_->setObjectName(QStringLiteral("keywords"));
    keywordCaption_->setFont(theme::captionFont());
    keywordCaption_->setWordWrap(true);
    theme::setTextColor(keywordCaption_, theme::secondaryColor());
    categoryStack->addWidget(keywordCaption_);
    stack->addWidget(categoryBox_);

    watermarkToggle_ = new QCheckBox(tr5103("叠加当前防盗斜铺水印"), this);
    watermarkToggle_->setObjectName(QStringLiteral("watermark"));
    connect(watermarkToggle_, &QCheckBox::toggled, this, &BatchExportSheet::setWatermarkEnabled);
    stack->addWidget(watermarkToggle_);

    auto* infoRow = new QHBoxLayout;
    infoRow->setSpacing(6);
    auto* infoIcon = new QLabel(this);
    const QString infoSymbol = isKnownSymbol(QStringLiteral("checkmark.square.fill"))
                                   ? QStringLiteral("checkmark.square.fill")
                                   : QStringLiteral("checkmark.circle.fill");
    infoIcon->setPixmap(symbolIcon(infoSymbol, theme::secondaryColor()).pixmap(14, 14));
    infoRow->addWidget(infoIcon);
    auto* info = new QLabel(tr5103("自动抹除全部 GPS / EXIF 拍摄隐私"), this);
    theme::setTextColor(info, theme::secondaryColor());
    infoRow->addWidget(info);
    infoRow->addStretch(1);
    stack->addLayout(infoRow);

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(tr5103("导出规格"), this));
    formatPicker_ = new QComboBox(this);
    formatPicker_->setObjectName(QStringLiteral("format"));
    for (int f = 0; f < batchFormatCount; ++f)
        formatPicker_->addItem(batchFormatTitle(f));
    // Connected after the items are added: the first addItem changes the current index, and the
    // resulting setFormat would run updateViews while the error label, progress bar and buttons
    // are still null.
    connect(formatPicker_, &QComboBox::currentIndexChanged, this, &BatchExportSheet::setFormat);
    formatRow->addWidget(formatPicker_);
    formatRow->addStretch(1);
    stack->addLayout(formatRow);

    errorLabel_ = makeSheetErrorLabel(this);
    stack->addWidget(errorLabel_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(8);
    stack->addWidget(progress_);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    cancelRunButton_ = new QPushButton(tr5103("取消处理"), this);
    cancelRunButton_->setObjectName(QStringLiteral("cancelRun"));
    cancelRunButton_->setAutoDefault(false);
    connect(cancelRunButton_, &QPushButton::clicked, this, &BatchExportSheet::cancelBatchExport);
    bottomRow->addWidget(cancelRunButton_);
    closeButton_ = new QPushButton(tr5103("关闭"), this);
    closeButton_->setObjectName(QStringLiteral("close"));
    closeButton_->setAutoDefault(false);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    bottomRow->addWidget(closeButton_);
    startButton_ = new QPushButton(tr5103("选择输出文件夹并开始导出"), this);
    startButton_->setObjectName(QStringLiteral("start"));
    makeProminent(startButton_);
    connect(startButton_, &QPushButton::clicked, this, &BatchExportSheet::startBatchExport);
    bottomRow->addWidget(startButton_);
    stack->addLayout(bottomRow);

    // The width is fixed and the height is left to fitSheetHeight, as the wrapped caption, the
    // error text and the hidden parts change it.
    setFixedWidth(720);
}

// Recreates each row from items_, so it must be called after a change to the items, to a status or
// to running_, which decides whether the rows get a remove button.
void BatchExportSheet::rebuildRows()
{
    list_->clear();
    for (const BatchItem& item : items_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->setSpacing(8);
        auto* name = new QLabel(fileName(item.path), row);
        // File names are shown literally, even if they look like markup.
        name->setTextFormat(Qt::PlainText);
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(name);
        layout->addStretch(1);
        auto* size = new QLabel(item.size, row);
        size->setObjectName(QStringLiteral("size"));
        theme::setTextColor(size, theme::secondaryColor());
        layout->addWidget(size);
        auto* status = new QLabel(localized(item.status), row);
        status->setTextFormat(Qt::PlainText);
        status->setObjectName(QStringLiteral("status"));
        layout->addWidget(status);
        if (!running_) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("remove"));
            remove->setAutoRaise(true);
            remove->setIcon(symbolIcon(QStringLiteral("xmark.circle"), theme::secondaryColor()));
            remove->setIconSize(QSize(14, 14));
            // Captures the id by value: the loop's reference does not outlive this call, and
            // positions shift when an earlier row is removed.
            connect(remove, &QToolButton::clicked, this, [this, id = item.id] { removeBatchItem(id); });
            layout->addWidget(remove);
        }
        // Constructing the entry with list_ appends it. The zero width asks for no horizontal
        // room, 28 is the row height, and setItemWidget hands the parentless row widget over to
        // the list.
        auto* entry = new QListWidgetItem(list_);
        entry->setSizeHint(QSize(0, 28));
        list_->setItemWidget(entry, row);
    }
}

// Writes the state into the controls. The signal blockers last to the end of their scope and keep
// setChecked and setCurrentIndex from calling the setters, which would enter this method again.
void BatchExportSheet::updateViews()
{
    countLabel_->setText(tr5103("%1 张").arg(items_.size()));

    const QSignalBlocker blockDetect(detectToggle_);
    detectToggle_->setChecked(detect_);
    categoryBox_->setVisible(detect_);
    for (std::size_t i = 0; i < allSensitiveCategories.size(); ++i) {
        const QSignalBlocker block(categoryChecks_[i]);
        categoryChecks_[i]->setChecked(categories_.count(allSensitiveCategories[i]) > 0);
    }
    QString keywords = tr5103("无");
    if (model_ && !model_->customKeywords().isEmpty())
        keywords = model_->customKeywords().join(QStringLiteral(", "));
    keywordCaption_->setText(tr5103("自定义敏感词") + QStringLiteral(": ") + keywords);

    const QSignalBlocker blockWatermark(watermarkToggle_);
    watermarkToggle_->setChecked(watermark_);
    const QSignalBlocker blockFormat(formatPicker_);
    formatPicker_->setCurrentIndex(format_);

    showSheetError(errorLabel_, errorMessage_);

    progress_->setVisible(running_);
    // Counts rows with an outcome, whether done, failed or cancelled. With four rows of which one
    // is done the bar stands at 1 of 4; cancelling marks the waiting rows and moves it to 4 of 4.
    const auto done =
        std::count_if(items_.begin(), items_.end(), [](const BatchItem& i) { return i.status != batchstatus::waiting; });
    // The maximum is at least 1 because a range of 0 to 0 turns a QProgressBar into a busy
    // indicator.
    progress_->setRange(0, std::max<int>(1, int(items_.size())));
    progress_->setValue(int(done));

    cancelRunButton_->setVisible(running_);
    closeButton_->setVisible(!running_);
    startButton_->setVisible(!running_);
    startButton_->setEnabled(!items_.empty());

    // Comes last, because the height depends on the visibility and texts set above.
    fitSheetHeight(this);
}

// --- Adding files --------------------------------------------------------------------

void BatchExportSheet::chooseBatchImages()
{
    const QStringList paths = options_.panels.chooseImages(this);
    if (!paths.isEmpty())
        addBatchItems(paths);
}

// Decodes each file once to prove it readable and to get its upright size; the pixels are dropped
// and the path is kept. An unreadable file is skipped and the rest are still added; with several
// failures the last one's message remains. The same path given twice yields two rows with
// different ids.
void BatchExportSheet::addBatchItems(const QStringList& paths)
{
    for (const QString& path : paths) {
        try {
            const QImage image = readUprightImage(path);
            items_.push_back(BatchItem{QUuid::createUuid(), path,
                                       QStringLiteral("%1 × %2").arg(image.width()).arg(image.height()),
                                       batchstatus::waiting});
        } catch (...) {
            errorMessage_ = tr5103("无法读取图片：%1").arg(fileName(path));
        }
    }
    rebuildRows();
    updateViews();
}

void BatchExportSheet::removeBatchItem(const QUuid& id)
{
    // Rows are processed by position, so a run's rows stay where they are until it ends.
    if (running_)
        return;
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const BatchItem& i) { return i.id == id; });
    // An id that is no longer in the list is ignored.
    if (it == items_.end())
        return;
    items_.erase(it);
    rebuildRows();
    updateViews();
}

void BatchExportSheet::handleBatchDrop(const QMimeData* mime)
{
    for (const DroppedItem& item : droppedItems(mime)) {
        if (item.isFile)
            importDroppedFileURL(item.path);
        else
            importDroppedImageData(item.data);
    }
}

void BatchExportSheet::importDroppedFileURL(const std::optional<QString>& path)
{
    // A missing path means the dropped file could not be resolved. The error is shown from here
    // because addBatchItems, which would refresh the views, is not reached.
    if (!path) {
        errorMessage_ = tr5103("无法读取拖入的图片");
        updateViews();
        return;
    }
    addBatchItems({*path});
}

void BatchExportSheet::importDroppedImageData(const std::optional<QByteArray>& bytes)
{
    // Rows refer to files, so raw image bytes are first written to one. Missing bytes and a failed
    // write both end as an empty path and share one message.
    const std::optional<QString> path = bytes ? writeDroppedImageData(*bytes) : std::nullopt;
    if (!path) {
        errorMessage_ = tr5103("无法读取拖入的图片");
        updateViews();
        return;
    }
    addBatchItems({*path});
}

// --- Settings ------------------------------------------------------------------------

void BatchExportSheet::setDetect(bool value)
{
    detect_ = value;
    updateViews();
}

void BatchExportSheet::setWatermarkEnabled(bool value)
{
    watermark_ = value;
    updateViews();
}

void BatchExportSheet::setCategoryEnabled(SensitiveCategory category, bool enabled)
{
    if (enabled)
        categories_.insert(category);
    else
        categories_.erase(category);
    updateViews();
}

void BatchExportSheet::setFormat(int format)
{
    // A combo box reports -1 when nothing is selected. Such a value leaves format_ as it was, and
    // updateViews puts the picker back on it.
    if (format >= 0 && format < batchFormatCount)
        format_ = format;
    updateViews();
}

// --- Running -------------------------------------------------------------------------

void BatchExportSheet::startBatchExport()
{
    if (items_.empty() || running_ || !model_)
        return;
    // The folder is asked for before any state changes, so dismissing the chooser leaves the sheet
    // as it was.
    const std::optional<QString> folder = options_.panels.chooseFolder(this);
    if (!folder || folder->isEmpty())
        return;
    // Taken once per run: changes to the toggles, the format or the model's settings after this
    // point do not affect rows still to be processed.
    const BatchOptions options = batchOptionsFor(*model_, detect_, watermark_, categories_, format_);
    running_ = true;
    // A stop request cannot be withdrawn, so each run gets a new stop source; reusing a cancelled
    // one would end the run at its first row.
    task_.emplace();
    rebuildRows();
    updateViews();
    runBatchExport(*folder, options);
}

void BatchExportSheet::runBatchExport(const QString& folder, const BatchOptions& options)
{
    // The count is fixed here, so rows added during the run are not processed by it.
    processRow(0, items_.size(), folder, options);
}

// Handles one row and continues with index + 1 from the completion handler, so one row is in work
// at a time. It relies on positions staying put, which removeBatchItem ensures by refusing while
// running_ is set.
void BatchExportSheet::processRow(std::size_t index, std::size_t count, const QString& folder,
                                  const BatchOptions& options)
{
    if (index >= count) {
        finishRun();
        return;
    }
    // Checked between rows. The loop runs to items_.size() rather than count, so rows added during
    // the run are marked as well.
    if (task_->stop_requested()) {
        for (std::size_t i = index; i < items_.size(); ++i)
            items_[i].status = batchstatus::cancelled;
        finishRun();
        return;
    }
    // The first lambda runs on a worker and works from its own copies; the second changes items_
    // and widgets and therefore belongs on the GUI thread.
    runInBackground(
        this,
        [process = options_.process, source = items_[index].path, folder, options,
         stop = task_->get_token()] {
            RowOutcome outcome;
            try {
                outcome.regionCount = process(source, folder, options, stop).regionCount;
            } catch (...) {
                // The exception becomes text inside the handler, where current_exception is set,
                // so it does not leave the worker.
                outcome.error = describeSheetError(std::current_exception());
            }
            return outcome;
        },
        [this, index, count, folder, options](RowOutcome outcome) {
            if (index < items_.size()) {
                // A finished result wins over a stop request: a row that cancelBatchExport has
                // already marked as cancelled changes to done if its processing still succeeded.
                // An error after a stop request counts as cancelled, not failed.
                if (outcome.regionCount)
                    items_[index].status = batchstatus::done(*outcome.regionCount);
                else
                    items_[index].status =
                        task_->stop_requested() ? batchstatus::cancelled : batchstatus::failed(outcome.error);
            }
            rebuildRows();
            updateViews();
            processRow(index + 1, count, folder, options);
        });
}

void BatchExportSheet::finishRun()
{
    // Cleared before the rebuild so that the rows get their remove buttons back. task_ keeps the
    // old stop source until the next start replaces it.
    running_ = false;
    rebuildRows();
    updateViews();
}

// Marks the waiting rows at once so the user sees the effect, including the row in work, whose
// status is also still waiting. running_ stays set until that row returns and processRow sees the
// stop request.
void BatchExportSheet::cancelBatchExport()
{
    if (task_)
        task_->request_stop();
    for (BatchItem& item : items_)
        if (item.status == batchstatus::waiting)
            item.status = batchstatus::cancelled;
    rebuildRows();
    updateViews();
}

// QDialog's accept and reject both end here, so Escape during a run also requests the stop,
// although the close button is hidden then.
void BatchExportSheet::done(int result)
{
    handleBatchSheetDisappear();
    QDialog::done(result);
}

// Requests the stop without touching rows or running_; those are settled when the row in work
// returns, provided the sheet still exists.
void BatchExportSheet::handleBatchSheetDisappear()
{
    if (task_)
        task_->request_stop();
}

} // namespace pardella
