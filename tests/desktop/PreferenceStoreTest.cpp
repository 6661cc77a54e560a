// Preference stores: the user's settings file and the read-through store of the render mode.
#include "desktop/QtDesktopServices.h"
#include "desktop/ReadThroughPreferenceStore.h"
#include "desktop/SettingsPreferenceStore.h"
#include "model/PardellaViewModel.h"

#include "Fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pardella::testing {
namespace {

TEST(ReadThroughPreferences, ReadsTheUsersValuesAndKeepsChangesInMemory)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("prefs.ini"));
    {
        SettingsPreferenceStore user(ini);
        user.writeBytes(QStringLiteral("bytes"), QByteArray("[1,2]"));
        user.writeStringList(QStringLiteral("list"), {QStringLiteral("甲"), QStringLiteral("乙")});
        user.writeStringList(QStringLiteral("gone"), {QStringLiteral("x")});
    }
    const FileState before = fileState(ini);
    ASSERT_TRUE(before.exists);

    ReadThroughPreferenceStore store(std::make_shared<SettingsPreferenceStore>(ini));
    EXPECT_EQ(store.readBytes(QStringLiteral("bytes")), QByteArray("[1,2]"));
    EXPECT_EQ(store.readStringList(QStringLiteral("list")), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(store.readBytes(QStringLiteral("missing")), std::nullopt);

    store.writeBytes(QStringLiteral("bytes"), QByteArray("[]"));
    store.writeStringList(QStringLiteral("list"), {});
    store.writeBytes(QStringLiteral("new"), QByteArray("n"));
    store.remove(QStringLiteral("gone"));
    EXPECT_EQ(store.readBytes(QStringLiteral("bytes")), QByteArray("[]"));
    EXPECT_EQ(store.readStringList(QStringLiteral("list")), QStringList());
    EXPECT_EQ(store.readBytes(QStringLiteral("new")), QByteArray("n"));
    EXPECT_EQ(store.readStringList(QStringLiteral("gone")), std::nullopt);
    // A key read as the other kind of value is missing, as in the user's store.
    EXPECT_EQ(store.readStringList(QStringLiteral("new")), std::nullopt);

    EXPECT_EQ(fileState(ini), before);
    SettingsPreferenceStore user(ini);
    EXPECT_EQ(user.readBytes(QStringLiteral("bytes")), QByteArray("[1,2]"));
    EXPECT_EQ(user.readStringList(QStringLiteral("gone")), QStringList{QStringLiteral("x")});
    EXPECT_EQ(user.readBytes(QStringLiteral("new")), std::nullopt);
}

TEST(SettingsPreferences, AKeywordOrTemplateThatCannotBeSavedIsToldUntilTheFileCanBeWrittenAgain)
{
    // A settings folder that cannot be made (a file stands in its place) refuses every
    // write, for root too; the user must learn that the change will not outlive the run.
    TempDir dir;
    const QString blocker = dir.file(QStringLiteral("blocked"));
    ASSERT_TRUE(writeFile(blocker, "not a folder"));
    const QString ini = blocker + QStringLiteral("/prefs.ini");
    ModelServices services;
    services.preferences = std::make_shared<SettingsPreferenceStore>(ini);
    PardellaViewModel model(withStandardServices(services));
    const QString keywordsLost = QStringLiteral("无法保存自定义敏感词：设置文件无法写入，退出后将不会保留。");
    const QString templatesLost = QStringLiteral("无法保存水印模板：设置文件无法写入，退出后将不会保留。");
    WatermarkConfig saved = defaultWatermarkConfig;
    saved.text = QStringLiteral("仅限办理");

    model.setCustomKeywords({QStringLiteral("李经理")});
    EXPECT_EQ(model.customKeywords(), QStringList{QStringLiteral("李经理")});
    EXPECT_EQ(model.statusBanner(), keywordsLost);
    model.setWatermarkTemplates({saved});
    EXPECT_EQ(model.statusBanner(), templatesLost);
    EXPECT_FALSE(QFile::exists(ini));

    // Once the folder can be made, the next change is kept and nothing is said.
    ASSERT_TRUE(QFile::remove(blocker));
    model.setStatusBanner(std::nullopt);
    model.setCustomKeywords({QStringLiteral("李经理"), QStringLiteral("王总")});
    model.setWatermarkTemplates({saved, saved});
    EXPECT_EQ(model.statusBanner(), std::nullopt);
    const QByteArray written = readFile(ini);
    EXPECT_TRUE(written.contains("Pardella.customKeywords")) << written.constData();
    EXPECT_TRUE(written.contains("Pardella.watermarkTemplates")) << written.constData();
}

} // namespace
} // namespace pardella::testing
