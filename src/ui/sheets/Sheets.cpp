/*
 * Provides what the sheets share: opening them, desktop defaults for choosing files and reading
 * the clipboard, unpacking of drops, and the look of error labels and main buttons. A drop takes
 * two steps: carriesDroppableImages() judges the offered formats as a drag enters, and
 * droppedItems() later fetches files or bytes for the caller to decode. Failures in reading travel
 * as exceptions until describeSheetError() turns them into text.
 */
#include "Sheets.h"

#include "BatchExportSheet.h"
#include "CardComposeSheet.h"
#include "ui/look/Theme.h"

#include "desktop/QtDesktopServices.h"
#include "model/PardellaViewModel.h"
#include "imaging/FileAccess.h"
#include "imaging/ImageLoader.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pardella {

namespace {

// open() returns at once, so no caller is left to delete the sheet; it deletes itself on closing
// and therefore has to come from new.
void present(QDialog* sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// Gathers the patterns of the formats QImageReader supports, each listed once even if several
// types share it. The HEIC and HEIF patterns are added in any case, so such files can be picked
// even when Qt has no reader for them.
QStringList imageNameFilters()
{
    QMimeDatabase db;
    QStringList patterns;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        for (const QString& pattern : db.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
            if (!patterns.contains(pattern))
                patterns << pattern;
    for (const QString& pattern : {QStringLiteral("*.heic"), QStringLiteral("*.heif")})
        if (!patterns.contains(pattern))
            patterns << pattern;
    return {QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

QStringList desktopChooseImages(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(imageNameFilters());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> desktopChooseFolder(QWidget* parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QImage> desktopClipboardImage()
{
    QtDesktopServices desktop;
    // The first type with bytes decides: if they don't decode, no later type is tried. The plain
    // bitmap below is used only when none of the three types is present.
    for (const QString& type : {pngClipboardType, tiffClipboardType, jpegClipboardType}) {
        if (const auto bytes = desktop.clipboardData(type)) {
            try {
                return decodeLoadedImage(*bytes).image;
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    if (const auto image = desktop.clipboardImage()) {
        try {
            return loadedImageFromQImage(*image).image;
        } catch (...) {
        }
    }
    return std::nullopt;
}

const QStringList& imageDataTypes()
{
    static const QStringList types{QStringLiteral("image/png"), QStringLiteral("image/tiff"),
                                   QStringLiteral("image/jpeg")};
    return types;
}

// This process's private folder for dropped image data; created on first use with mode 0700.
std::optional<QString> privateDropFolder()
{
    static QString folder;
    // Checked on each call, since a temporary folder can vanish while the program runs; a new one
    // is then made.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    // mkdtemp() overwrites the six X in place, so the pattern needs writable bytes of its own in
    // the file system's encoding.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/pardella-drops-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    ::chmod(pattern.constData(), S_IRWXU);
    folder = QFile::decodeName(pattern);
    return folder;
}

} // namespace

void showCardComposeSheet(PardellaViewModel* model, QWidget* parent) { present(new CardComposeSheet(model, parent)); }

void showBatchExportSheet(PardellaViewModel* model, QWidget* parent) { present(new BatchExportSheet(model, parent)); }

// Fills only the empty members of a copy, so a caller can replace one function and keep the
// desktop versions of the others.
SheetPanels SheetPanels::withDesktopDefaults() const
{
    SheetPanels panels = *this;
    if (!panels.chooseImages)
        panels.chooseImages = desktopChooseImages;
    if (!panels.chooseFolder)
        panels.chooseFolder = desktopChooseFolder;
    if (!panels.clipboardImage)
        panels.clipboardImage = desktopClipboardImage;
    return panels;
}

QString describeSheetError(const std::exception_ptr& error)
{
    return describeError(error, QStringLiteral("未知错误"));
}

QImage readUprightImage(const QString& path)
{
    return decodeLoadedImage(readImageFile(path)).image;
}

bool carriesDroppableImages(const QMimeData* mime)
{
    if (!mime)
        return false;
    // Any link passes here, even one to a web page; only droppedItems() looks at the addresses.
    if (mime->hasUrls() || mime->hasImage())
        return true;
    for (const QString& type : imageDataTypes())
        if (mime->hasFormat(type))
            return true;
    return false;
}

// Gives one item per local file, or else at most one item of image data. A browser drag with a web
// link and image/png bytes yields one item holding those bytes. An empty result makes
// handleCardDrop() refuse the drop, while an item without data leads to an error message.
std::vector<DroppedItem> droppedItems(const QMimeData* mime)
{
    std::vector<DroppedItem> items;
    if (!mime)
        return items;
    // Local files first; links to elsewhere are no files (a browser sends its image data
    // along with them).
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            DroppedItem item;
            item.isFile = true;
            item.path = url.toLocalFile();
            items.push_back(std::move(item));
        }
    }
    if (!items.empty())
        return items;
    DroppedItem item;
    bool offered = mime->hasUrls(); // a link without data: an item that yields nothing
    for (const QString& type : imageDataTypes()) {
        if (mime->hasFormat(type)) {
            offered = true;
            const QByteArray bytes = mime->data(type);
            if (!bytes.isEmpty())
                item.data = bytes;
            break;
        }
    }
    // The bitmap is packed as PNG so that the receiver can decode it like any other bytes.
    if (!offered && mime->hasImage()) {
        offered = true;
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // Fresh pixels only: nothing a source application attached to the bitmap goes along.
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && toCanonical(image).save(&buffer, "PNG"))
            item.data = bytes;
    }
    if (offered)
        items.push_back(std::move(item));
    return items;
}

std::optional<QString> writeDroppedImageData(const QByteArray& bytes)
{
    const auto folder = privateDropFolder();
    if (!folder)
        return std::nullopt;
    const QString path = *folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                         QStringLiteral(".png");
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail if the name already exists instead of writing into that file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return std::nullopt;
    const char* p = bytes.constData();
    qsizetype remaining = bytes.size();
    bool ok = true;
    while (remaining > 0) {
        // write() may take less than asked: if the first call takes 4096 of 10000 bytes, 5904
        // remain for the next round. An interrupted call is repeated, and 0 counts as an error so
        // that the loop can't spin forever.
        const ssize_t n = ::write(fd, p, size_t(remaining));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        remaining -= n;
    }
    // Some write errors show up only on closing, so a failure here counts as well.
    if (::close(fd) != 0 && errno != EINTR)
        ok = false;
    // A partly written file is removed, so a returned path stands for complete data.
    if (!ok) {
        ::unlink(native.constData());
        return std::nullopt;
    }
    return path;
}

void makeProminent(QPushButton* button)
{
    button->setDefault(true);
    const QColor accent = theme::accentColor();
    // A style sheet replaces the native drawing, so the pressed and disabled looks have to be
    // spelled out too.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 5px; padding: 4px 12px; }"
                                         "QPushButton:pressed { background-color: %2; }"
                                         "QPushButton:disabled { background-color: %3; color: %4; }")
                              .arg(accent.name(), accent.darker(120).name(),
                                   theme::primaryAlpha(0.10).name(QColor::HexArgb),
                                   theme::primaryAlpha(0.35).name(QColor::HexArgb)));
}

QLabel* makeSheetErrorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Error texts can contain anything; as plain text, angle brackets are shown instead of being
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("errorMessage"));
    label->setFont(theme::captionFont());
    label->setWordWrap(true);
    theme::setTextColor(label, QColor(0xD7, 0x26, 0x1E));
    return label;
}

void showSheetError(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    // A hidden label takes no room in the layout, so fitSheetHeight() belongs after this call.
    label->setVisible(message.has_value());
}

void fitSheetHeight(QDialog* sheet)
{
    if (QLayout* l = sheet->layout()) {
        // Brings the layout up to date first, so that widgets just shown or hidden count in the
        // height.
        l->activate();
        sheet->setFixedHeight(l->totalSizeHint().height());
    }
}

} // namespace pardella
