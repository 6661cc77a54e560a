// The one-window service: the frames between two starts, and the serving side in this
// process with the calling side on a thread of its own.
#include "desktop/SingleInstance.h"

#include "Fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

namespace pardella {
namespace {

using Kind = open_request::Frame::Kind;

// Most significant byte first, the order in which a frame holds its numbers: 6 becomes 00 00 00
// 06.
QByteArray u32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A frame is the four letters PDOR, the payload's byte count and the payload. The count comes from
// the payload itself, so a frame built here is broken only by what its payload says.
QByteArray frame(const QByteArray& payload) { return QByteArray("PDOR") + u32(quint32(payload.size())) + payload; }

// One path in a payload: its length in bytes, not characters, then the bytes with no terminator. A
// payload for one path is u32(1) + entry("/a.png"), which is 4 + 4 + 6 = 14 bytes.
QByteArray entry(const QByteArray& bytes) { return u32(quint32(bytes.size())) + bytes; }

TEST(OpenRequestFrame, CarriesPathsInOrderAndWaitsForTheWholeFrame)
{
    QStringList many;
    for (int i = 0; i < open_request::maxPaths; ++i)
        many << QStringLiteral("/p/%1.png").arg(i);
    // The slash and maxPathBytes - 1 letters of one UTF-8 byte each make exactly maxPathBytes, the
    // longest path still accepted. The next test goes one byte over.
    const QStringList longest{QLatin1Char('/') + QString(open_request::maxPathBytes - 1, QLatin1Char('x'))};
    const QStringList cases[] = {
        {},
        {QStringLiteral("/a.png")},
        {QStringLiteral("/home/u/图片 1.heic"), QStringLiteral("/a.png"), QStringLiteral("/a.png")},
        many,
        longest,
    };
    for (const QStringList& paths : cases) {
        const QByteArray bytes = open_request::encode(paths);
        // The start of a following frame is appended. The reader has to stop after the first
        // frame, and its size tells how many bytes belong to it, so the four extra ones must not
        // be counted.
        const open_request::Frame read = open_request::readFrame(bytes + "PDOR");
        ASSERT_EQ(read.kind, Kind::complete) << read.error.toStdString();
        EXPECT_EQ(read.paths, paths);
        EXPECT_EQ(read.size, bytes.size());
    }
    const QByteArray bytes = open_request::encode({QStringLiteral("/a.png"), QStringLiteral("/b.png")});
    // A stream may be cut at any byte, so each shorter prefix, the empty one included, has to ask
    // for more data and not be taken for a malformed frame.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(open_request::readFrame(bytes.first(cut)).kind, Kind::incomplete) << cut;
}

TEST(OpenRequestFrame, MalformedOrOversizedFramesAreRejected)
{
    // Rows built with frame() have a correct outer length, so the fault lies inside the payload
    // and waiting for more bytes could not mend it. For example, "entry past the end" announces 50
    // bytes where 6 follow. The NUL row passes its length of 8, as the array would otherwise end
    // at the zero byte.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"other magic", QByteArray("PDOX") + u32(4) + u32(0)},
        {"text", QByteArray("/home/u/a.png\n")},
        // Judged on the header alone, before any payload arrives.
        {"oversized", QByteArray("PDOR") + u32(quint32(open_request::maxPayloadSize + 1))},
        {"huge", QByteArray("PDOR") + u32(0xFFFFFFFFu)},
        {"no count", frame({})},
        {"too many files", frame(u32(open_request::maxPaths + 1))},
        {"count past the end", frame(u32(2) + entry("/a.png"))},
        {"entry past the end", frame(u32(1) + u32(50) + "/a.png")},
        {"empty path", frame(u32(1) + entry({}))},
        {"path too long", frame(u32(1) + entry("/" + QByteArray(open_request::maxPathBytes, 'x')))},
        {"invalid UTF-8", frame(u32(1) + entry("/a\xff.png"))},
        {"overlong UTF-8", frame(u32(1) + entry("/a\xc0\xaf.png"))},
        {"NUL", frame(u32(1) + entry(QByteArray("/a\0b.png", 8)))},
        {"relative path", frame(u32(1) + entry("a.png"))},
        {"bytes left over", frame(u32(1) + entry("/a.png") + "x")},
    };
    for (const auto& c : cases) {
        const open_request::Frame read = open_request::readFrame(c.bytes);
        EXPECT_EQ(read.kind, Kind::malformed) << c.what;
        // Paths decoded before the fault must not leak out: the "bytes left over" row holds a good
        // /a.png ahead of its surplus byte.
        EXPECT_TRUE(read.paths.isEmpty()) << c.what;
        EXPECT_FALSE(read.error.isEmpty()) << c.what;
    }
}

TEST(OpenRequestFrame, ArgumentsBecomeAbsolutePaths)
{
    EXPECT_EQ(absoluteRequestPath(QStringLiteral("file:///tmp/a%20b.png")), QStringLiteral("/tmp/a b.png"));
    EXPECT_EQ(absoluteRequestPath(QStringLiteral("/tmp/x/../a.png")), QStringLiteral("/tmp/a.png"));
    // A relative name is resolved against the caller's current directory before it is sent,
    // because the serving process may run in another one.
    EXPECT_EQ(absoluteRequestPath(QStringLiteral("a.png")), QFileInfo(QStringLiteral("a.png")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(absoluteRequestPath(QStringLiteral("a.png"))).isAbsolute());
    // Nothing to name: never sent.
    EXPECT_FALSE(open_request::isSendable(absoluteRequestPath(QStringLiteral("file:"))));
    EXPECT_FALSE(open_request::isSendable(absoluteRequestPath(QString())));
}

// Turns this thread's events until `done` holds or `ms` pass.
template <typename Done>
bool spinUntil(Done done, int ms = 5000)
{
    // Events keep being delivered between the checks. The serving side lives on this thread, so a
    // plain sleep would stop it from answering.
    return QTest::qWaitFor(done, ms);
}

// Member order matters: socket is built from dir and instance from socket, and destruction in
// reverse ends the instance before its folder goes. The receiver captures this, so a Served must
// stay where it was built.
struct Served {
    pardella::testing::TempDir dir;
    QString socket = dir.file(QStringLiteral("pardella.socket"));
    SingleInstance instance{socket};
    std::vector<QStringList> received;
    QWidget window;

    Served()
    {
        // With no other window to take the request, nullopt means that this instance now serves.
        // ASSERT cannot be used here, since it returns from the function in a way a constructor
        // does not allow.
        EXPECT_EQ(instance.handOverOrServe({}), std::nullopt);
        EXPECT_TRUE(instance.isServing());
        instance.setReceiver(&window, [this](const QStringList& paths) { received.push_back(paths); });
    }

    // Sends from a thread of its own while this one serves.
    SingleInstance::HandOver send(const QStringList& paths)
    {
        auto result = std::async(std::launch::async, [this, paths] { return SingleInstance::sendTo(socket, paths, 5000); });
        // A zero wait only asks whether the sender is done. Calling get() at once would block the
        // thread that has to answer it.
        spinUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return result.get();
    }
};

TEST(SingleInstance, ServesAUserOnlySocketAndDeliversFramesInOrder)
{
    Served served;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(served.socket).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Minimized first, so that the last window check shows that a request brings it back.
    served.window.showMinimized();
    EXPECT_EQ(served.send({QStringLiteral("/a.png"), QStringLiteral("/b.png")}), SingleInstance::HandOver::delivered);
    QStringList many;
    // 300 paths exceed what one frame carries, so sendTo splits them. With the pair before and the
    // empty request after, the receiver is called 1 + 2 + 1 = 4 times.
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("/p/%1.png").arg(i);
    EXPECT_EQ(served.send(many), SingleInstance::HandOver::delivered);
    EXPECT_EQ(served.send({}), SingleInstance::HandOver::delivered);
    // Delivered does not mean that the receiver has run, so the calls are waited for. ASSERT keeps
    // the indexes below within range.
    ASSERT_TRUE(spinUntil([&] { return served.received.size() == 4; }));
    EXPECT_EQ(served.received[0], (QStringList{QStringLiteral("/a.png"), QStringLiteral("/b.png")}));
    EXPECT_EQ(served.received[1], many.mid(0, open_request::maxPaths));
    EXPECT_EQ(served.received[2], many.mid(open_request::maxPaths));
    EXPECT_TRUE(served.received[3].isEmpty());
    EXPECT_FALSE(served.window.windowState() & Qt::WindowMinimized);

    served.instance.stopServing();
    EXPECT_FALSE(QFileInfo::exists(served.socket));
    EXPECT_EQ(SingleInstance::sendTo(served.socket, {QStringLiteral("/a.png")}, 1000),
              SingleInstance::HandOver::noWindow);
}

// A request that arrives while a dialog waits for the user (its own event loop) is taken
// at once but opened only after the dialog has closed, as a request of the user would be.
TEST(SingleInstance, RequestsWaitWhileADialogRuns)
{
    Served served;
    bool openedDuringDialog = true;
    SingleInstance::HandOver during = SingleInstance::HandOver::noWindow;
    QEventLoop application; // stands for the application's own loop
    // The zero timers fire once their loops run, which nests the dialog's loop inside the
    // application's.
    QTimer::singleShot(0, [&] {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            during = served.send({QStringLiteral("/during.png")});
            // Gives a request that is passed on too early time to show up before the flag is read.
            QTest::qWait(300);
            openedDuringDialog = !served.received.empty();
            dialog.accept();
        });
        dialog.exec();
    });
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The time limit turns a lost request into a failed check instead of a test that hangs.
        if (!served.received.empty() || clock.elapsed() > 5000)
            application.quit();
    });
    poll.start(10);
    application.exec();
    EXPECT_EQ(during, SingleInstance::HandOver::delivered);
    EXPECT_FALSE(openedDuringDialog);
    ASSERT_EQ(served.received.size(), 1u);
    EXPECT_EQ(served.received[0], QStringList{QStringLiteral("/during.png")});
}

// What a run that crashed leaves behind does not keep a new start from serving.
TEST(SingleInstance, LeftoverSocketFileIsReplaced)
{
    for (const bool plainFile : {false, true}) {
        pardella::testing::TempDir dir;
        const QString path = dir.file(QStringLiteral("pardella.socket"));
        if (plainFile) {
            ASSERT_TRUE(pardella::testing::writeFile(path, "x"));
        } else {
            // Bound, then closed without anyone listening: connections are refused.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Zeroed, so the name copied without its terminator still ends in a NUL.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // Binding creates the socket file, and closing the descriptor leaves it on disk.
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        ASSERT_TRUE(QFileInfo::exists(path));
        SingleInstance instance(path);
        EXPECT_EQ(instance.handOverOrServe({}), std::nullopt) << plainFile;
        EXPECT_TRUE(instance.isServing()) << plainFile;
    }
}

} // namespace
} // namespace pardella
