/*
 * Opens the real file dialog and checks the name filter it starts with.
 */
#include "desktop/QtDesktopServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pardella;

TEST(DesktopDialogs, OpenDialogStartsOnEveryImageType)
{
    QtDesktopServices services(nullptr);
    QString shownFilter;
    // Must be queued before the call below, which blocks in the dialog's own event loop. The timer
    // fires inside that loop, notes the filter and rejects the dialog, so the call returns no
    // file.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFilter = dialog->selectedNameFilter();
            dialog->reject();
        }
    });
    EXPECT_FALSE(services.chooseImageToOpen());
    EXPECT_TRUE(shownFilter.startsWith(QStringLiteral("图片 ("))) << shownFilter.toStdString();
    EXPECT_TRUE(shownFilter.contains(QStringLiteral("*.jpg")));
    EXPECT_TRUE(shownFilter.contains(QStringLiteral("*.png")));
}
