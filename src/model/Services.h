// The outside world of the editor model, behind small interfaces so that the model runs
// headless and every race between background work and the user can be replayed in tests:
// background work and timers, the recognition engine, the imaging operations, the user's
// preferences and the desktop (dialogs, clipboard, web pages).
#pragma once

#include "detection/DetectionTypes.h"
#include "imaging/ImageLoader.h"
#include "imaging/ValueTypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pardella {

// ---------------------------------------------------------------------------
// Background work. `work` runs on some worker thread and touches nothing but what it
// captured; `done` then runs on the main thread. Timers call `fire` on the main thread.
class Scheduler {
public:
    enum class Priority { userInitiated, utility };

    virtual ~Scheduler() = default;
    virtual void run(Priority priority, std::function<void()> work, std::function<void()> done) = 0;
    virtual void after(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// ---------------------------------------------------------------------------
// The recognition engine: the expensive pass (any thread, blocking, not cancellable) and
// the cheap candidate step (main thread).
class Recognizer {
public:
    virtual ~Recognizer() = default;
    virtual DetectionSnapshot makeSnapshot(const QImage& image) = 0;
    virtual std::vector<DetectionCandidate> makeCandidates(const DetectionOptions& options,
                                                           const DetectionSnapshot& snapshot) = 0;
};

// The on-device detector of this system.
class SensitiveRecognizer final : public Recognizer {
public:
    DetectionSnapshot makeSnapshot(const QImage& image) override;
    std::vector<DetectionCandidate> makeCandidates(const DetectionOptions& options,
                                                   const DetectionSnapshot& snapshot) override;
};

// ---------------------------------------------------------------------------
// The imaging operations the model calls. The defaults are the real ones; they are
// callable from any thread.
class ImagingService {
public:
    virtual ~ImagingService() = default;
    virtual LoadedImage decode(const QByteArray& bytes);
    virtual LoadedImage fromImage(const QImage& image);
    virtual QImage render(const QImage& image, const std::vector<RedactionRegion>& regions, RedactionStyle style,
                          const WatermarkConfig& watermark, std::stop_token stop);
    virtual QByteArray encode(const QImage& image, const ExportFormat& format, double scale);
    virtual TargetSizeResult encodeToTarget(const QImage& image, qint64 targetBytes, bool sharpen,
                                            std::stop_token stop);
};

// ---------------------------------------------------------------------------
// The per-user preference store: byte buffers and string lists under string keys.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // Nothing when the key is missing or holds another kind of value.
    virtual std::optional<QByteArray> readBytes(const QString& key) = 0;
    virtual std::optional<QStringList> readStringList(const QString& key) = 0;
    // Each change returns false when the store could not keep it (a settings folder that
    // cannot be written, for example); the value is then lost when the program ends.
    virtual bool writeBytes(const QString& key, const QByteArray& value) = 0;
    virtual bool writeStringList(const QString& key, const QStringList& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

// ---------------------------------------------------------------------------
// Dialogs, clipboard and web pages of the desktop. Main thread only.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // A modal open dialog for one image file; nothing when the user cancels.
    virtual std::optional<QString> chooseImageToOpen() = 0;
    // A modal save dialog offering one MIME type and proposing a file name; nothing on cancel.
    virtual std::optional<QString> chooseSaveLocation(const QString& mimeType, const QString& proposedName) = 0;
    // The clipboard's bytes of one MIME type; nothing when it has none.
    virtual std::optional<QByteArray> clipboardData(const QString& mimeType) = 0;
    // The clipboard's bitmap when it holds one but no typed data.
    virtual std::optional<QImage> clipboardImage() = 0;
    // Clears the clipboard, then puts the bytes on it under one MIME type.
    virtual void setClipboardData(const QByteArray& bytes, const QString& mimeType) = 0;
    virtual void openWebPage(const QUrl& url) = 0;
};

// A desktop without dialogs or clipboard, for models driven by code alone (dialogs cancel,
// the clipboard is empty and ignores writes).
class HeadlessDesktop final : public DesktopServices {
public:
    std::optional<QString> chooseImageToOpen() override { return std::nullopt; }
    std::optional<QString> chooseSaveLocation(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QByteArray> clipboardData(const QString&) override { return std::nullopt; }
    std::optional<QImage> clipboardImage() override { return std::nullopt; }
    void setClipboardData(const QByteArray&, const QString&) override {}
    void openWebPage(const QUrl&) override {}
};

// Everything a model needs. The scheduler and the preference store are required (their
// real implementations live with the desktop services); an empty recognizer or imaging
// service is the real one, an empty desktop `HeadlessDesktop`.
struct ModelServices {
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<Recognizer> recognizer;
    std::shared_ptr<ImagingService> imaging;
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<DesktopServices> desktop;
};

// Clipboard types as MIME types.
inline const QString pngClipboardType = QStringLiteral("image/png");
inline const QString tiffClipboardType = QStringLiteral("image/tiff");
inline const QString jpegClipboardType = QStringLiteral("image/jpeg");

} // namespace pardella
