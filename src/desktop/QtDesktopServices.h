// The desktop services of the editor model on a Qt Widgets desktop: file dialogs, the
// system clipboard and the default web browser.
#pragma once

#include "model/Services.h"

#include <QPointer>
#include <QWidget>

namespace pardella {

class QtDesktopServices final : public DesktopServices {
public:
    // Dialogs are modal over `window` (may be null).
    explicit QtDesktopServices(QWidget* window = nullptr);
    void setWindow(QWidget* window) { window_ = window; }

    std::optional<QString> chooseImageToOpen() override;
    std::optional<QString> chooseSaveLocation(const QString& mimeType, const QString& proposedName) override;
    std::optional<QByteArray> clipboardData(const QString& mimeType) override;
    std::optional<QImage> clipboardImage() override;
    void setClipboardData(const QByteArray& bytes, const QString& mimeType) override;
    void openWebPage(const QUrl& url) override;

private:
    QPointer<QWidget> window_;
};

// The file name the save dialog returns for one allowed type: the type's extension is
// added when the name has none of its extensions.
QString withExtensionFor(const QString& path, const QString& mimeType);

// `services` with every empty scheduler and preference store replaced by the real ones
// (the thread-pool scheduler, the user's preference file); the rest is left as given.
ModelServices withStandardServices(ModelServices services);

} // namespace pardella
