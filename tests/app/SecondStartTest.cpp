// The real program started more than once by one user: later starts hand their files to
// the running window. Every run has a home and runtime folder of its own, so no other
// window of this machine is ever reached.
#include "Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

namespace {

using pardella::testing::TempDir;

// One instance stands for one user: all its starts share env_, and so the same runtime folder and
// socket. Declare it before the processes it starts, so that they are gone before its folder is
// removed.
class Runs {
public:
    Runs()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
        // The XDG base directory rules require a runtime folder that only its owner can access.
        QFile::setPermissions(dir_.file(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(dir_.path()).mkpath(QStringLiteral("home"));
        QDir(dir_.path()).mkpath(QStringLiteral("files"));
        // Starts from the real environment, so that library paths and the like still work, and
        // then replaces each entry that leads to a user folder.
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("HOME"), dir_.file(QStringLiteral("home")));
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.file(QStringLiteral("runtime")));
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.file(QStringLiteral("home/.config")));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.file(QStringLiteral("home/.local/share")));
        env_.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.file(QStringLiteral("home/.cache")));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The tests follow the window through its info messages, such as "serving" and "opened",
        // so these must be switched on whatever the inherited rules say.
        env_.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pardella.*.info=true"));
        // With this variable inherited, the program would show an empty window without a model and
        // open nothing.
        env_.remove(QStringLiteral("XCTestConfigurationFilePath"));
    }

    // Has to match the socket name the program chooses in its runtime folder, since one test
    // connects to it directly.
    QString socket() const { return dir_.file(QStringLiteral("runtime/pardella.socket")); }
    QString file(const QString& name) const { return dir_.file(QStringLiteral("files/") + name); }

    QString image(const QString& name, int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(file(name)));
        return file(name);
    }

    // A window that stays up; its log is read as it comes.
    std::unique_ptr<QProcess> startWindow()
    {
        auto window = std::make_unique<QProcess>();
        window->setProcessEnvironment(env_);
        window->setWorkingDirectory(dir_.path());
        // Keeps standard error apart, because the log is read from there alone.
        window->setProcessChannelMode(QProcess::SeparateChannels);
        window->start(QStringLiteral(PARDELLA_EXECUTABLE), {});
        EXPECT_TRUE(window->waitForStarted(5000));
        return window;
    }

    // One more start, run to its end from the files folder.
    struct Ended {
        // Stays -1 when the start timed out or crashed, so a check for 0 or 1 fails in both cases.
        int code = -1;
        qint64 ms = 0;
        QString errors;
    };
    Ended run(const QStringList& arguments)
    {
        QProcess start;
        start.setProcessEnvironment(env_);
        // Differs from the window's working folder on purpose. A relative name such as first.png
        // exists only here, so the later start must make it absolute before handing it over.
        start.setWorkingDirectory(file({}));
        QElapsedTimer clock;
        clock.start();
        start.start(QStringLiteral(PARDELLA_EXECUTABLE), arguments);
        const bool finished = start.waitForFinished(20000);
        Ended ended;
        ended.ms = clock.elapsed();
        // A start that hangs is killed and reported with code -1 and no error text, so the test
        // fails instead of blocking.
        if (!finished) {
            start.kill();
            start.waitForFinished();
            return ended;
        }
        ended.code = start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
        ended.errors = QString::fromUtf8(start.readAllStandardError());
        return ended;
    }

private:
    TempDir dir_;
    QProcessEnvironment env_;
};

// Reads the window's log into `log` until `until` holds for it or `ms` pass.
template <typename Until>
QString collect(QProcess& window, QString& log, Until until, int ms = 15000)
{
    (void)QTest::qWaitFor(
        [&] {
            // Waits briefly for output and then appends whatever arrived. The text accumulates in
            // `log`, so a condition met by an earlier read still holds in a later call.
            window.waitForReadyRead(20);
            log += QString::fromUtf8(window.readAllStandardError());
            // Also stops once the process is gone, so a crash does not use up the whole timeout.
            return until(log) || window.state() != QProcess::Running;
        },
        ms);
    return log;
}

// Returns the whole log even if the text never came, so callers still have to check for it.
QString waitForLog(QProcess& window, QString& log, const QString& text)
{
    return collect(window, log, [&](const QString& l) { return l.contains(text); });
}

// Ends the window even when an ASSERT leaves the test early. Declare it after the QProcess it
// refers to, so that it runs before that object is destroyed.
struct Stop {
    QProcess& window;
    ~Stop()
    {
        window.kill();
        window.waitForFinished();
    }
};

TEST(SecondStart, HandsItsFilesToTheRunningWindowAndEnds)
{
    Runs runs;
    const auto window = runs.startWindow();
    Stop stop{*window};
    QString log;
    // The first start must be listening before the next one runs; otherwise that one could find no
    // window and become the window itself.
    ASSERT_TRUE(waitForLog(*window, log, QStringLiteral("serving")).contains(QStringLiteral("serving"))) << log.toStdString();

    runs.image(QStringLiteral("first.png"), 64, 48);
    const QString second = runs.image(QStringLiteral("第二张.png"), 30, 20);
    // One relative name and one file URL, to cover both ways of naming a file.
    const Runs::Ended ended = runs.run({QStringLiteral("first.png"), QUrl::fromLocalFile(second).toString()});
    EXPECT_EQ(ended.code, 0) << ended.errors.toStdString();
    EXPECT_LT(ended.ms, 1000);

    const QString openedFirst = QStringLiteral("opened ") + QUrl::fromLocalFile(runs.file(QStringLiteral("first.png"))).toString() +
                                QStringLiteral(" -> 已载入 64 × 48 图片。");
    const QString openedSecond = QStringLiteral("opened ") + QUrl::fromLocalFile(second).toString() +
                                 QStringLiteral(" -> 已载入 30 × 20 图片。");
    // Files open in the order given, so once the second message is there the first should be as
    // well.
    waitForLog(*window, log, openedSecond);
    ASSERT_TRUE(log.contains(openedFirst)) << log.toStdString();
    ASSERT_TRUE(log.contains(openedSecond)) << log.toStdString();
    EXPECT_LT(log.indexOf(openedFirst), log.indexOf(openedSecond));

    // The render mode neither reaches nor replaces the window.
    ASSERT_TRUE(pardella::testing::writeFile(runs.file(QStringLiteral("plain")), "x"));
    // "plain" is an ordinary file, so no folder can be made beneath it and rendering has to fail
    // with code 1.
    const Runs::Ended render = runs.run({QStringLiteral("--render-demo"), runs.file(QStringLiteral("plain/out"))});
    EXPECT_EQ(render.code, 1);
    EXPECT_TRUE(render.errors.startsWith(QStringLiteral("Render demo failed: "))) << render.errors.toStdString();
    // Gives a message sent by mistake time to reach the log. The count of one then also shows that
    // both files of the earlier start travelled in a single message.
    QTest::qWait(200);
    log += QString::fromUtf8(window->readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral("received")), 1) << log.toStdString();
    EXPECT_EQ(window->state(), QProcess::Running);
}

// Encodes the four-byte, big-endian numbers used in an open request.
QByteArray u32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

TEST(SecondStart, MalformedMessagesOpenNothingAndTheWindowGoesOn)
{
    Runs runs;
    const auto window = runs.startWindow();
    Stop stop{*window};
    QString log;
    ASSERT_TRUE(waitForLog(*window, log, QStringLiteral("serving")).contains(QStringLiteral("serving"))) << log.toStdString();
    const QString image = runs.image(QStringLiteral("a.png"), 40, 30);
    const QByteArray path = image.toUtf8();

    // A request is "PDOR", the length of the rest, the number of paths, and then a length and the
    // bytes for each path. For "a.png" the rest is 4 + 4 + 5 = 13 bytes. The last entry names a
    // real image and counts its extra "!" in the total, so that leftover byte is the only thing
    // wrong with it.
    const QByteArray messages[] = {
        "garbage that is no open request",
        QByteArray("PDOR") + u32(0x7FFFFFFF),                                          // oversized
        QByteArray("PDOR") + u32(4 + 4 + 3) + u32(1) + u32(3) + "/\xff\xfe",            // not UTF-8
        QByteArray("PDOR") + u32(4 + 4 + 5) + u32(1) + u32(5) + "a.png",                // relative
        QByteArray("PDOR") + u32(4 + 4 + path.size() + 1) + u32(1) + u32(path.size()) + path + "!",
    };
    for (const QByteArray& message : messages) {
        // A fresh connection for each message, since the window closes the one that carried a
        // malformed request.
        QLocalSocket socket;
        socket.connectToServer(runs.socket());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(message);
        socket.waitForBytesWritten(2000);
        // The window drops the connection without an answer.
        if (socket.state() == QLocalSocket::ConnectedState)
            socket.waitForDisconnected(3000);
        EXPECT_TRUE(socket.readAll().isEmpty()) << message.toStdString();
    }
    // Waits for the shorter word, five times; the next check then requires the exact message and
    // exactly five of them.
    collect(*window, log, [](const QString& l) { return l.count(QStringLiteral("ignored")) >= 5; }, 5000);
    EXPECT_EQ(log.count(QStringLiteral("ignored a malformed open request")), 5) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("opened"))) << log.toStdString();

    // A well-formed start afterwards is served as ever.
    EXPECT_EQ(runs.run({image}).code, 0);
    waitForLog(*window, log, QStringLiteral("已载入 40 × 30 图片。"));
    EXPECT_EQ(log.count(QStringLiteral("opened")), 1) << log.toStdString();
    EXPECT_EQ(window->state(), QProcess::Running);
}

TEST(SecondStart, SocketLeftByACrashDoesNotStopANewFirstStart)
{
    Runs runs;
    {
        const auto crashed = runs.startWindow();
        QString log;
        // Killing the process earlier could leave no socket behind, and there would be nothing to
        // recover from.
        waitForLog(*crashed, log, QStringLiteral("serving"));
        crashed->kill(); // SIGKILL: nothing is cleaned up
        crashed->waitForFinished();
    }
    // The leftover socket is what this test depends on; without it the next start would be an
    // ordinary first one.
    ASSERT_TRUE(QFileInfo::exists(runs.socket()));

    const auto window = runs.startWindow();
    Stop stop{*window};
    QString log;
    ASSERT_TRUE(waitForLog(*window, log, QStringLiteral("serving")).contains(QStringLiteral("serving"))) << log.toStdString();
    EXPECT_EQ(window->state(), QProcess::Running);
    const QString image = runs.image(QStringLiteral("a.png"), 50, 10);
    // Serving alone is not enough: a further start must also be able to reach the new window
    // through the replaced socket.
    EXPECT_EQ(runs.run({image}).code, 0);
    EXPECT_TRUE(waitForLog(*window, log, QStringLiteral("已载入 50 × 10 图片。")).contains(QStringLiteral("已载入 50 × 10 图片。")))
        << log.toStdString();
}

} // namespace
