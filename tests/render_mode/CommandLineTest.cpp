#include "Fixtures.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The program reads the switch before anything else and picks the offscreen platform
// itself when none is set.
TEST(CommandLine, PipelineFailureExitsWithOneAndOneLine)
{
    pardella::testing::TempDir dir;
    ASSERT_TRUE(pardella::testing::writeFile(dir.file("plain"), "x"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PARDELLA_EXECUTABLE), {QStringLiteral("--render-promo"), dir.file("plain/out")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split('\n');
    EXPECT_EQ(lines.filter(QStringLiteral("Render promo failed: ")).size(), 1) << lines.join('\n').toStdString();
}

} // namespace
