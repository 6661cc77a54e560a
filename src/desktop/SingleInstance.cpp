/*
 * Lets a later start of the program pass its files over a local socket to the window already open,
 * or become the serving process itself. handOverOrServe first acts as the caller through sendTo;
 * if it finds no window it listens, and onNewConnection and readFrom then collect bytes per
 * connection until open_request::readFrame finds whole frames. Taken frames queue in pending_, and
 * deliverPending passes them on once setReceiver has given a target and ready_ allows it. The
 * serving side works from the event loop, while sendTo blocks. encode and readFrame must agree on
 * the byte layout.
 */
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

// Warnings by default; "pardella.instance.info=true" in QT_LOGGING_RULES shows each request.
Q_LOGGING_CATEGORY(lcInstance, "pardella.instance", QtWarningMsg)

namespace pardella {

namespace {

constexpr int handOverTimeoutMs = 10000;  // a busy window may take a while to answer
constexpr int connectionLifetimeMs = 10000;
constexpr int lockWaitMs = 3000;
constexpr int retryMs = 100;

// Does no range check: the caller must know that four bytes are there from `at` on.
quint32 readU32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}

void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

open_request::Frame malformed(QString error)
{
    open_request::Frame frame;
    frame.kind = open_request::Frame::Kind::malformed;
    frame.error = std::move(error);
    return frame;
}

// The other end of a connected local socket runs as this process's user.
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials, so the other process cannot choose what they say.
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

// A dialog waiting for the user runs an event loop inside the application's own.
bool noDialogRunning() { return QThread::currentThread()->loopLevel() <= 1; }

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    // Clears only the minimized flag, so a maximized or full-screen window keeps that state.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

namespace open_request {

bool isSendable(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0)) && path.toUtf8().size() <= maxPathBytes;
}

// For the single path "/a" the payload is 4 (count) + 4 (size) + 2 = 10 bytes, and the frame with
// its 8-byte header is 18.
QByteArray encode(const QStringList& paths)
{
    QByteArray payload;
    appendU32(payload, quint32(paths.size()));
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        appendU32(payload, quint32(bytes.size()));
        payload.append(bytes);
    }
    // The length is passed because magic has no terminating NUL.
    QByteArray frame(magic, sizeof magic);
    appendU32(frame, quint32(payload.size()));
    return frame + payload;
}

// Each length is checked before the bytes it covers are read. Too few bytes for the header or the
// announced payload means incomplete, so the caller can try again with more; once the payload is
// whole, anything missing inside it is malformed, as more input cannot mend it.
Frame readFrame(QByteArrayView buffer)
{
    if (buffer.size() < headerSize)
        return {};
    if (QByteArrayView(buffer.data(), sizeof magic) != QByteArrayView(magic, sizeof magic))
        return malformed(QStringLiteral("not an open request"));
    const quint32 payloadSize = readU32(buffer, 4);
    // The limit is 4 + 256 * (4 + 4096) = 1049604 bytes, which also bounds how much a caller waits
    // for before a frame is decided.
    if (payloadSize > quint32(maxPayloadSize))
        return malformed(QStringLiteral("oversized (%1 bytes)").arg(payloadSize));
    if (buffer.size() < headerSize + qsizetype(payloadSize))
        return {};

    const QByteArrayView payload = buffer.sliced(headerSize, payloadSize);
    if (payload.size() < 4)
        return malformed(QStringLiteral("no file count"));
    const quint32 count = readU32(payload, 0);
    if (count > quint32(maxPaths))
        return malformed(QStringLiteral("too many files (%1)").arg(count));
    Frame frame;
    qsizetype at = 4;
    for (quint32 i = 0; i < count; ++i) {
        if (payload.size() - at < 4)
            return malformed(QStringLiteral("file %1 cut short").arg(i));
        const quint32 size = readU32(payload, at);
        at += 4;
        if (size == 0 || size > quint32(maxPathBytes))
            return malformed(QStringLiteral("file %1 has %2 bytes").arg(i).arg(size));
        if (payload.size() - at < qsizetype(size))
            return malformed(QStringLiteral("file %1 cut short").arg(i));
        // Stateless makes a character cut off at the end of the name an error instead of being
        // kept for a next call. A leading byte order mark stays in the text, so such a name fails
        // isSendable below for not starting with a slash.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                           QStringConverter::Flag::ConvertInitialBom);
        const QString path = decoder(payload.sliced(at, size));
        if (decoder.hasError())
            return malformed(QStringLiteral("file %1 is not UTF-8").arg(i));
        if (!isSendable(path))
            return malformed(QStringLiteral("file %1 is not an absolute path").arg(i));
        frame.paths << path;
        at += size;
    }
    if (at != payload.size())
        return malformed(QStringLiteral("%1 bytes after the last file").arg(payload.size() - at));
    frame.kind = Frame::Kind::complete;
    frame.size = headerSize + payloadSize;
    return frame;
}

} // namespace open_request

// Relative paths are resolved here, in the process that was given them, because the serving window
// may have another working folder. A "file:" URL without a local file gives an empty string, which
// isSendable refuses.
QString absoluteRequestPath(const QString& argument)
{
    const QString local =
        argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) ? QUrl(argument).toLocalFile() : argument;
    return local.isEmpty() ? QString() : QFileInfo(local).absoluteFilePath();
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), ready_(noDialogRunning)
{
}

// Defined here, where QLocalServer is a complete type, as the unique_ptr needs that to delete it.
SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // Qt makes sure the folder belongs to the user and is closed to everyone else.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("pardella.socket"));
}

SingleInstance::HandOver SingleInstance::sendTo(const QString& socketPath, const QStringList& paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return HandOver::noWindow; // no socket, or one nobody listens on any more
    if (!peerIsThisUser(socket.socketDescriptor())) {
        qCWarning(lcInstance) << "the socket" << socketPath << "is served by another user; not used";
        return HandOver::noWindow;
    }
    // Started once after connecting and shared by all frames sent below.
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype next = 0;
    // The body runs at least once, so a start without files still sends a frame with count 0, and
    // that brings the running window to the front. With 600 paths the frames hold 256, 256 and 88.
    do {
        const QStringList frame = paths.mid(next, open_request::maxPaths);
        next += frame.size();
        socket.write(open_request::encode(frame));
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
                return HandOver::notTaken;
        // The answer to one frame is awaited before the next is sent.
        while (socket.bytesAvailable() < 1)
            if (!socket.waitForReadyRead(int(deadline.remainingTime())))
                return HandOver::notTaken;
        char answer = 0;
        // Earlier frames may already have been accepted when this is returned.
        if (!socket.getChar(&answer) || answer != open_request::accepted)
            return HandOver::notTaken;
    } while (next < paths.size());
    socket.disconnectFromServer();
    return HandOver::delivered;
}

std::optional<int> SingleInstance::handOverOrServe(const QStringList& arguments)
{
    if (socketPath_.isEmpty()) {
        qCWarning(lcInstance) << "no runtime folder: this window will not receive files of later starts";
        return std::nullopt;
    }
    QStringList paths;
    QStringList unsendable;
    for (const QString& argument : arguments) {
        const QString path = absoluteRequestPath(argument);
        if (open_request::isSendable(path))
            paths << path;
        else
            unsendable << argument;
    }

    // One start at a time decides who serves, so two first starts never both replace the
    // socket. A lock left by a crashed start is taken over.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    // The lock is held until this function returns, so a start waiting for it finds the socket
    // already listening if this one becomes the server.
    if (!lock.tryLock(lockWaitMs))
        qCWarning(lcInstance) << "another start holds the start-up lock; going on without it";

    switch (sendTo(socketPath_, paths, handOverTimeoutMs)) {
    case HandOver::delivered:
        for (const QString& argument : unsendable)
            std::fprintf(stderr, "Pardella: not a file that can be handed over: %s\n", qPrintable(argument));
        return 0;
    case HandOver::notTaken:
        std::fprintf(stderr, "Pardella: the running window did not take the files\n");
        return 1;
    // The only outcome that goes on to replace the socket; a window that was reached but did not
    // answer keeps its own.
    case HandOver::noWindow:
        break;
    }

    // Whatever is there belongs to a run that has ended.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qCWarning(lcInstance) << "cannot serve" << socketPath_ << ":" << server_->errorString()
                              << "; this window will not receive files of later starts";
        server_.reset();
        return std::nullopt;
    }
    QFile::setPermissions(socketPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::lastWindowClosed, this, &SingleInstance::stopServing);
    return std::nullopt;
}

void SingleInstance::setReceiver(QWidget* window, std::function<void(const QStringList&)> open)
{
    window_ = window;
    open_ = std::move(open);
    if (server_)
        qCInfo(lcInstance) << "serving" << socketPath_;
    // Frames taken before a receiver was set have been waiting in pending_.
    deliverPending();
}

void SingleInstance::stopServing()
{
    if (server_) {
        server_->close(); // removes the socket file
        server_.reset();
    }
    pending_.clear();
}

bool SingleInstance::isServing() const { return server_ && server_->isListening(); }

void SingleInstance::onNewConnection()
{
    // server_ is tested on each round because readFrom can run the receiver, which may lead to
    // stopServing.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            qCWarning(lcInstance) << "ignored a connection from another user";
            socket->abort();
            continue;
        }
        // A caller that stalls is dropped.
        auto buffer = std::make_shared<QByteArray>();
        // Counts from the moment the connection is picked up, not from its last byte. The socket
        // is the timer's context, so the call is dropped if the socket is deleted first.
        QTimer::singleShot(connectionLifetimeMs, socket, [socket, buffer] {
            if (!buffer->isEmpty())
                qCWarning(lcInstance) << "ignored an open request that did not arrive in time";
            socket->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { readFrom(socket, *buffer); });
        // Bytes that arrived before the connect above may not raise readyRead again.
        if (socket->bytesAvailable() > 0)
            readFrom(socket, *buffer);
    }
}

// A read may bring part of a frame or several at once, so bytes gather in `buffer` and the loop
// takes whole frames off its front until the rest is incomplete.
void SingleInstance::readFrom(QLocalSocket* socket, QByteArray& buffer)
{
    buffer.append(socket->readAll());
    for (;;) {
        const open_request::Frame frame = open_request::readFrame(buffer);
        if (frame.kind == open_request::Frame::Kind::incomplete)
            return;
        if (frame.kind == open_request::Frame::Kind::malformed) {
            qCWarning(lcInstance).noquote() << "ignored a malformed open request:" << frame.error;
            buffer.clear();
            socket->abort();
            return;
        }
        buffer.remove(0, frame.size);
        qCInfo(lcInstance) << "received" << frame.paths.size() << "file(s)";
        pending_.push_back(frame.paths);
        // The answer goes out before delivery, because opening files or waiting for a dialog could
        // outlast the caller's timeout. It therefore means the frame was queued, not that its
        // files were opened.
        socket->putChar(open_request::accepted);
        socket->flush();
        deliverPending();
    }
}

void SingleInstance::deliverPending()
{
    if (pending_.empty() || !open_)
        return;
    if (!ready_()) {
        // One timer serves all waiting frames; starting it again only restarts the 100 ms wait.
        if (!retry_) {
            retry_ = new QTimer(this);
            retry_->setSingleShot(true);
            retry_->setInterval(retryMs);
            connect(retry_, &QTimer::timeout, this, &SingleInstance::deliverPending);
        }
        retry_->start();
        return;
    }
    // Opening may run events: take the frames first, so one is never delivered twice.
    std::vector<QStringList> frames;
    frames.swap(pending_);
    // Frames that arrive while open_ runs go into the emptied pending_ and are not part of this
    // loop.
    for (const QStringList& paths : frames) {
        open_(paths);
        bringToFront(window_);
    }
}

} // namespace pardella
