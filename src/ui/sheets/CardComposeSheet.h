// The sheet in which the two sides of an identity document are put into a front and a back
// slot (chosen, pasted or dropped), turned, swapped and composed into one page that then
// becomes the editor's working image. A preview page is composed in the background a short
// moment after every change.
#pragma once

#include "Sheets.h"

#include "sheets/IDSheetComposer.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QPushButton;
class QToolButton;
class QWidget;

namespace pardella {

class PardellaViewModel;

enum class CardSlot { front, back };

class CardComposeSheet : public QDialog {
    Q_OBJECT

public:
    using Composer = std::function<QImage(const QImage& front, const QImage& back, int frontRotation,
                                          int backRotation, IDSheetLayout layout, int maxWidth)>;

    struct Options {
        SheetPanels panels;
        Composer compose; // empty: composeIDSheet; called on a worker thread
    };

    // Both sides and a preview given up front (for snapshots of the sheet).
    struct Prefill {
        QImage front;
        QImage back;
        QImage preview;
    };

    CardComposeSheet(PardellaViewModel* model, QWidget* parent = nullptr, Options options = {},
                     std::optional<Prefill> prefill = std::nullopt);
    ~CardComposeSheet() override;

    static constexpr int previewMaxWidth = 900;
    static constexpr int finalMaxWidth = 2400;
    static constexpr int thumbnailMaxSide = 360;
    static constexpr int previewDelayMs = 150;

    // --- State, for the window and tests ----------------------------------------------
    const QImage& image(CardSlot slot) const { return slot == CardSlot::front ? front_ : back_; }
    int rotation(CardSlot slot) const { return slot == CardSlot::front ? frontRotation_ : backRotation_; }
    IDSheetLayout sheetLayout() const { return layout_; }
    const QImage& preview() const { return preview_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool composing() const { return composing_; }
    bool previewPending() const { return previewTask_ != 0; }
    // What the slot's thumbnail shows (null while the slot is empty).
    QImage thumbnail(CardSlot slot) const;

    // --- Operations -----------------------------------------------------------------
    void chooseCardPair();
    void chooseCardSide(CardSlot slot);
    void loadCardPair(const QStringList& paths);
    void loadCardSide(const QString& path, CardSlot slot);
    void assignCardImages(const std::vector<QImage>& images);
    void pasteIntoSide(CardSlot slot);
    void rotateSide(CardSlot slot);
    void clearSide(CardSlot slot);
    void swapSides();
    void setSheetLayout(IDSheetLayout layout);
    // Accepts dropped files or image data on the sheet (no slot) or on one slot; false
    // when the drag carries nothing.
    bool handleCardDrop(const QMimeData* mime, std::optional<CardSlot> slot);
    void refreshPreview();
    void composeAndLoad();

protected:
    void done(int result) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct SlotViews;

    QImage& slotImage(CardSlot slot) { return slot == CardSlot::front ? front_ : back_; }
    int& slotRotation(CardSlot slot) { return slot == CardSlot::front ? frontRotation_ : backRotation_; }
    void setSlot(CardSlot slot, QImage image);
    std::optional<QImage> loadDroppedItem(const DroppedItem& item);
    void startPreviewComposition(quint64 task);
    void handleComposeSheetDisappear();
    void setErrorMessage(std::optional<QString> message);
    void buildViews();
    QWidget* buildSlot(CardSlot slot);
    QWidget* buildPreviewPane();
    void updateViews();

    QPointer<PardellaViewModel> model_;
    Options options_;

    QImage front_;
    QImage back_;
    int frontRotation_ = 0;
    int backRotation_ = 0;
    IDSheetLayout layout_ = IDSheetLayout::a4PrintPortrait;
    QImage preview_;
    quint64 previewTask_ = 0; // 0: none; otherwise the number of the running preview task
    quint64 previewTaskCounter_ = 0;
    std::optional<QString> errorMessage_;
    bool composing_ = false;

    std::unique_ptr<SlotViews> frontViews_;
    std::unique_ptr<SlotViews> backViews_;
    QPushButton* swapButton_ = nullptr;
    QToolButton* layoutButtons_[2] = {nullptr, nullptr};
    QWidget* previewView_ = nullptr; // the preview page, scaled to fit
    QWidget* previewPlaceholder_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* composeButton_ = nullptr;
};

} // namespace pardella
