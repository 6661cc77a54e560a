// One window for every open request of a user. The first start of the program serves a
// local socket in the user's runtime folder ("pardella.socket", mode 0600, in a folder only
// the user can enter); a later start of the same user hands its files to that window and
// ends at once. Each side checks that the other end of the socket is the same user.
//
// The message is one frame per list of files:
//   "PDOR"  u32 payload size  |  u32 count, then per file: u32 size, UTF-8 bytes
// (numbers big-endian). Every file is an absolute path; a frame with too many files, an
// empty, oversized or relative path, a NUL, invalid UTF-8 or bytes left over is malformed.
// The window answers one byte, 'K', when it has taken a frame; a malformed or oversized
// frame is logged, never opened, and the connection dropped.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace pardella {

namespace open_request {

inline constexpr char magic[4] = {'P', 'D', 'O', 'R'};
inline constexpr qsizetype headerSize = 8;
inline constexpr int maxPaths = 256;
inline constexpr int maxPathBytes = 4096;
inline constexpr qsizetype maxPayloadSize = 4 + qsizetype(maxPaths) * (4 + maxPathBytes);
inline constexpr char accepted = 'K';

// Whether `path` can travel in a frame (absolute, not empty, no NUL, within the size).
bool isSendable(const QString& path);

// One frame holding `paths`, which must be sendable and at most maxPaths.
QByteArray encode(const QStringList& paths);

struct Frame {
    enum class Kind { incomplete, malformed, complete };
    Kind kind = Kind::incomplete;
    QStringList paths;   // complete: the files, in order
    qsizetype size = 0;  // complete: bytes the frame took from the buffer
    QString error;       // malformed: what was wrong
};

// The first frame of `buffer`. A bad header is malformed as soon as its 8 bytes are there,
// before any payload is waited for.
Frame readFrame(QByteArrayView buffer);

} // namespace open_request

// The absolute path a start-up argument names: a "file:" URL's local file, or a path taken
// from the current working folder.
QString absoluteRequestPath(const QString& argument);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Serves or calls the socket at `socketPath`; empty: no single-window service.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "pardella.socket" in the user's runtime folder; empty when there is none.
    static QString defaultSocketPath();

    // Call once the application object exists. Hands `arguments` (paths or file: URLs, as
    // given on the command line) to the window already running for this user; else this
    // process starts serving, replacing a socket left by a run that crashed. Returns the
    // exit code when this start is done: 0 when a running window took the files, 1 when
    // it was reached but did not take them; nothing when this process opens its own window.
    std::optional<int> handOverOrServe(const QStringList& arguments);

    // Where taken files go: `open` with the paths of one frame, in order, then `window` is
    // brought to the front. A frame waits while a dialog runs its own event loop (the open
    // or save dialog, a message box), as any other request would, and is delivered after.
    void setReceiver(QWidget* window, std::function<void(const QStringList&)> open);

    // Stops serving (also when the last window closes): later starts open their own window.
    void stopServing();
    bool isServing() const;

    // Whether a frame may be delivered now; tests replace the nested-event-loop check.
    void setReadyCheck(std::function<bool()> ready) { ready_ = std::move(ready); }

    enum class HandOver { noWindow, delivered, notTaken };
    // The calling side alone: sends `paths` (each sendable) in frames of at most maxPaths
    // and waits up to `timeoutMs` for each answer. Blocking; needs no event loop.
    static HandOver sendTo(const QString& socketPath, const QStringList& paths, int timeoutMs);

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket, QByteArray& buffer);
    void deliverPending();

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
    QPointer<QWidget> window_;
    std::function<void(const QStringList&)> open_;
    std::function<bool()> ready_;
    std::vector<QStringList> pending_;
    QTimer* retry_ = nullptr;
};

} // namespace pardella
