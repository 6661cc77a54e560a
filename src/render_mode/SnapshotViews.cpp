#include "SnapshotViews.h"

#include "ui/sheets/CardComposeSheet.h"
#include "ui/shell/ContentView.h"

namespace pardella::render {

std::unique_ptr<QWidget> makeMainWindowView(PardellaViewModel* model)
{
    return std::make_unique<ContentView>(model);
}

std::unique_ptr<QWidget> makeIDSheetView(PardellaViewModel* model, const QImage& front, const QImage& back,
                                         const QImage& preview)
{
    auto sheet = std::make_unique<CardComposeSheet>(model, nullptr, CardComposeSheet::Options{},
                                                    CardComposeSheet::Prefill{front, back, preview});
    // Shown inside the snapshot window rather than as a window of its own.
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

} // namespace pardella::render
