#include "desktop/SettingsPreferenceStore.h"
#include "model/PardellaViewModel.h"

#include "Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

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

// A pipeline that succeeds ends with 0 and says nothing: the offscreen platform's notes
// about window size hints, which it cannot pass on, do not reach standard error.
TEST(CommandLine, SuccessfulPipelineWritesNothingToStandardError)
{
    pardella::testing::TempDir dir;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PARDELLA_EXECUTABLE), {QStringLiteral("--render-promo"), dir.file("out")});
    ASSERT_TRUE(process.waitForFinished(300000)); // a sanitized build draws slowly
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).toStdString(), "");
    EXPECT_TRUE(QFileInfo::exists(dir.file("out/promo_layout.json")));
}

// The render mode never writes the user's preferences, so killing it at any moment leaves
// the preference file as it was. Each run is killed while a snapshot that sets the
// watermark templates (the watermark page, the export state) is being prepared, or at
// once should the file change.
TEST(CommandLine, KilledPipelinesLeaveThePreferenceFileAsItWas)
{
    pardella::testing::TempDir dir;
    const QString config = dir.file(QStringLiteral("config"));
    const QString preferences = config + QStringLiteral("/Pardella/Pardella.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(preferences).path()));
    {
        pardella::WatermarkConfig saved = pardella::defaultWatermarkConfig;
        saved.text = QStringLiteral("我的模板");
        pardella::SettingsPreferenceStore store(preferences);
        store.writeBytes(pardella::watermarkTemplatesKey,
                         QByteArray::fromStdString(pardella::watermarkConfigsToJson({saved})));
        store.writeStringList(pardella::customKeywordsKey, {QStringLiteral("甲"), QStringLiteral("乙")});
    }
    const pardella::testing::FileState before = pardella::testing::fileState(preferences);
    ASSERT_TRUE(before.exists);

    const std::pair<const char*, const char*> runs[] = {{"--render-demo", "window_ui_redact.png"},
                                                        {"--render-promo", "state_06_smartfill_clean.png"}};
    for (const auto& [flag, trigger] : runs) {
        const QString out = dir.file(QString::fromLatin1(flag).mid(2));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PARDELLA_EXECUTABLE), {QString::fromLatin1(flag), out});
        ASSERT_TRUE(process.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        qint64 triggeredAt = -1;
        while (process.state() == QProcess::Running && clock.elapsed() < 60000) {
            if (!(pardella::testing::fileState(preferences) == before))
                break;
            if (triggeredAt < 0 && QFileInfo::exists(out + QLatin1Char('/') + QLatin1String(trigger)))
                triggeredAt = clock.elapsed();
            if (triggeredAt >= 0 && clock.elapsed() - triggeredAt > 150)
                break;
            QThread::msleep(2);
        }
        EXPECT_EQ(process.state(), QProcess::Running) << flag << " ended before it was killed";
        process.kill();
        process.waitForFinished();
        EXPECT_EQ(pardella::testing::fileState(preferences), before) << flag;
    }
}

} // namespace
