// Preference stores: the user's settings file and the read-through store of the render mode.
#include "desktop/ReadThroughPreferenceStore.h"
#include "desktop/SettingsPreferenceStore.h"

#include "Fixtures.h"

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

} // namespace
} // namespace pardella::testing
