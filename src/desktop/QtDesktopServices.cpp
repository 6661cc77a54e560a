/*
 * Connects the editor to the desktop through Qt: file dialogs, the clipboard and the browser. The
 * dialogs run modally and return a path, or nothing when the user cancels. Saving adds a missing
 * extension after the dialog closes and asks again if the completed name already exists. A
 * separate function fills in the default scheduler and preference store where the caller supplied
 * none.
 */
#include "QtDesktopServices.h"

#include "SettingsPreferenceStore.h"
#include "ThreadPoolScheduler.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

namespace pardella {

QtDesktopServices::QtDesktopServices(QWidget* window) : window_(window) {}

std::optional<QString> QtDesktopServices::chooseImageToOpen()
{
    QFileDialog dialog(window_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters{QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/heic"),
                        QStringLiteral("image/tiff"), QStringLiteral("image/webp")};
    dialog.setMimeTypeFilters(filters);
    // A last entry for every image type.
    QStringList patterns;
    QMimeDatabase db;
    for (const QString& type : filters)
        patterns << db.mimeTypeForName(type).globPatterns();
    // Adds the types the installed image plugins can read; the contains check keeps a pattern
    // shared by several types from appearing twice.
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        for (const QString& pattern : db.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
            if (!patterns.contains(pattern))
                patterns << pattern;
    // Reads back the filters Qt derived from the MIME types, because setNameFilters replaces the
    // whole list. This has to follow setMimeTypeFilters.
    QStringList nameFilters = dialog.nameFilters();
    const QString allImages = QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' ')));
    nameFilters << allImages;
    dialog.setNameFilters(nameFilters);
    // Start on every image type, not on the first single type.
    dialog.selectNameFilter(allImages);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Appends and never replaces: for image/jpeg, "scan" becomes "scan.jpg", "scan.JPEG" stays, and
// "scan.png" becomes "scan.png.jpg". A type without known suffixes leaves the path alone.
QString withExtensionFor(const QString& path, const QString& mimeType)
{
    const QStringList suffixes = QMimeDatabase().mimeTypeForName(mimeType).suffixes();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffixes.isEmpty() || suffixes.contains(suffix))
        return path;
    const QString preferred = mimeType == QStringLiteral("image/jpeg") ? QStringLiteral("jpg") : suffixes.first();
    return path + QLatin1Char('.') + preferred;
}

std::optional<QString> QtDesktopServices::chooseSaveLocation(const QString& mimeType, const QString& proposedName)
{
    QFileDialog dialog(window_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({mimeType});
    // No default suffix: a native dialog confirms replacing the name as typed and only then
    // would Qt append the suffix, replacing "scan.png" unasked when "scan" was typed. The
    // extension is added below, where a name the dialog did not see is asked about again.
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString path = withExtensionFor(chosen, mimeType);
    // The dialog asked about replacing `chosen`; ask again for a name it did not see.
    if (path != chosen && QFileInfo::exists(path)) {
        // If "scan" was typed and "scan.png" exists, the new dialog proposes "scan.png". Accepting
        // it returns that path, since nothing is appended the second time; cancelling there
        // cancels the save.
        return chooseSaveLocation(mimeType, QFileInfo(path).fileName());
    }
    return path;
}

std::optional<QByteArray> QtDesktopServices::clipboardData(const QString& mimeType)
{
    // The clipboard owns this object, so it is neither deleted nor kept beyond the call.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(mimeType))
        return std::nullopt;
    QByteArray bytes = data->data(mimeType);
    // An offered format with no bytes counts as absent, so a returned value is never empty.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QImage> QtDesktopServices::clipboardImage()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return std::nullopt;
    // The cast yields a null QImage if the data cannot be converted, so a filled optional does not
    // by itself prove there are pixels.
    return qvariant_cast<QImage>(data->imageData());
}

void QtDesktopServices::setClipboardData(const QByteArray& bytes, const QString& mimeType)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Has no parent and no delete here because setMimeData passes ownership to the clipboard.
    auto* data = new QMimeData;
    data->setData(mimeType, bytes);
    clipboard->setMimeData(data);
}

void QtDesktopServices::openWebPage(const QUrl& url) { QDesktopServices::openUrl(url); }

// Keeps what the caller set and creates only a missing scheduler or preference store. The desktop
// member passes through unchanged; PardellaApp fills it before calling.
ModelServices withStandardServices(ModelServices services)
{
    if (!services.scheduler)
        services.scheduler = std::make_shared<ThreadPoolScheduler>();
    if (!services.preferences)
        services.preferences = std::make_shared<SettingsPreferenceStore>();
    return services;
}

} // namespace pardella
