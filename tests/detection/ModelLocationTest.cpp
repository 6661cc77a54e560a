#include "detection/ModelLocation.h"

#include "Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pardella;

namespace {

struct LayoutCase {
    const char* what;
    std::vector<const char*> files; // made under the temporary folder
    const char* executableFolder;
    const char* expected; // under the temporary folder
};

TEST(ModelLocation, FindsTheInstalledCopyThenTheBuildTree)
{
    const LayoutCase cases[] = {
        {"installed", {"usr/share/pardella/m.onnx"}, "usr/bin", "usr/share/pardella/m.onnx"},
        {"build tree", {"b/CMakeCache.txt", "b/share/pardella/m.onnx"}, "b/tests/detection", "b/share/pardella/m.onnx"},
        {"build tree top", {"b/CMakeCache.txt", "b/share/pardella/m.onnx"}, "b", "b/share/pardella/m.onnx"},
        {"installed copy first",
         {"b/CMakeCache.txt", "b/share/pardella/m.onnx", "b/stage/share/pardella/m.onnx"},
         "b/stage/bin", "b/stage/share/pardella/m.onnx"},
        // Nothing holds it: the installed place is named in the error.
        {"missing", {}, "usr/bin", "usr/share/pardella/m.onnx"},
        {"build tree without the file", {"b/CMakeCache.txt"}, "b/src/app", "b/src/share/pardella/m.onnx"},
        // A data folder above an installed program is no build tree.
        {"no cache above", {"share/pardella/m.onnx"}, "x/y/bin", "x/y/share/pardella/m.onnx"},
        // A folder is not a file.
        {"folder", {"usr/share/pardella/m.onnx/keep"}, "usr/bin", "usr/share/pardella/m.onnx"},
    };
    for (const LayoutCase& c : cases) {
        pardella::testing::TempDir dir;
        for (const char* file : c.files) {
            QDir().mkpath(QFileInfo(dir.file(QString::fromUtf8(file))).absolutePath());
            ASSERT_TRUE(pardella::testing::writeFile(dir.file(QString::fromUtf8(file)), "x"));
        }
        QDir().mkpath(dir.file(QString::fromUtf8(c.executableFolder)));
        EXPECT_EQ(findDataFileFrom(dir.file(QString::fromUtf8(c.executableFolder)), QStringLiteral("m.onnx")),
                  dir.file(QString::fromUtf8(c.expected)))
            << c.what;
    }
}

TEST(ModelLocation, EnvironmentOverrideIsTakenAsItStands)
{
    const char* variable = "PARDELLA_TEST_DATA_FILE";
    qputenv(variable, "/nowhere/m.onnx");
    EXPECT_EQ(findDataFile(QStringLiteral("m.onnx"), variable), QStringLiteral("/nowhere/m.onnx"));
    qunsetenv(variable);
    // Without it, this test program finds files copied into its build tree.
    EXPECT_NE(findDataFile(QStringLiteral("m.onnx"), variable), QStringLiteral("/nowhere/m.onnx"));
    EXPECT_TRUE(QFileInfo(findDataFile(QStringLiteral("face_detection_back_256x256_barracuda.onnx"))).isFile());
}

} // namespace
