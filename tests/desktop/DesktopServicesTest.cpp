// The Qt desktop services: file names from the save dialog and the clipboard.
#include "../model/ModelFakes.h"

#include "desktop/QtDesktopServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pardella::testing {
namespace {

TEST(DesktopServices, SavedNamesGetTheTypesExtension)
{
    struct Case {
        const char* path;
        const char* type;
        const char* result;
    };
    // An extension that fits the type is kept as written, whatever its case, and .jpe counts as
    // JPEG. One that does not fit is never replaced: a.jpg saved as PNG becomes a.jpg.png.
    for (Case c : {Case{"/tmp/a.png", "image/png", "/tmp/a.png"}, Case{"/tmp/a", "image/png", "/tmp/a.png"},
                   Case{"/tmp/a.jpg", "image/png", "/tmp/a.jpg.png"}, Case{"/tmp/a.JPEG", "image/jpeg", "/tmp/a.JPEG"},
                   Case{"/tmp/a.jpe", "image/jpeg", "/tmp/a.jpe"}, Case{"/tmp/a.png", "image/jpeg", "/tmp/a.png.jpg"},
                   Case{"/tmp/报告", "image/jpeg", "/tmp/报告.jpg"}})
        EXPECT_EQ(withExtensionFor(QString::fromUtf8(c.path), QString::fromLatin1(c.type)), QString::fromUtf8(c.result))
            << c.path;
}

TEST(DesktopServices, ClipboardHoldsOneTypedItem)
{
    QtDesktopServices desktop;
    // Old text is put there first, so the hasText() check shows that setting data replaces the
    // whole clipboard instead of adding to it.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    desktop.setClipboardData(QByteArray("\x89PNG bytes"), pngClipboardType);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(desktop.clipboardData(pngClipboardType), QByteArray("\x89PNG bytes"));
    // A type that is not on the clipboard gives no value at all.
    EXPECT_FALSE(desktop.clipboardData(jpegClipboardType));

    // Places an image without encoded bytes, as another program might, and reads it back by its
    // size.
    QGuiApplication::clipboard()->setImage(solidImage(9, 7));
    ASSERT_TRUE(desktop.clipboardImage());
    EXPECT_EQ(desktop.clipboardImage()->size(), QSize(9, 7));
}

} // namespace
} // namespace pardella::testing
