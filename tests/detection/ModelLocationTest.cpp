#include "detection/ModelLocation.h"

#include "Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pardella;
using pardella::testing::ScopedEnv;

namespace {

struct LayoutCase {
    const char* what;
    BundledFile kind;
    std::vector<const char*> files; // made under the temporary folder
    const char* executableFolder;
    const char* expected; // under the temporary folder
};

TEST(ModelLocation, FindsTheInstalledCopyThenTheBuildTree)
{
    const auto data = BundledFile::data;
    const auto library = BundledFile::library;
    const LayoutCase cases[] = {
        {"installed", data, {"usr/share/pardella/m.onnx"}, "usr/bin", "usr/share/pardella/m.onnx"},
        {"installed library", library, {"usr/lib/pardella/m.onnx"}, "usr/bin", "usr/lib/pardella/m.onnx"},
        {"a library is no data file", library, {"usr/share/pardella/m.onnx"}, "usr/bin", "usr/lib/pardella/m.onnx"},
        {"build tree", data, {"b/CMakeCache.txt", "b/share/pardella/m.onnx"}, "b/tests/detection", "b/share/pardella/m.onnx"},
        {"build tree library", library, {"b/CMakeCache.txt", "b/lib/pardella/m.onnx"}, "b/src/app", "b/lib/pardella/m.onnx"},
        {"build tree top", data, {"b/CMakeCache.txt", "b/share/pardella/m.onnx"}, "b", "b/share/pardella/m.onnx"},
        {"installed copy first",
         data,
         {"b/CMakeCache.txt", "b/share/pardella/m.onnx", "b/stage/share/pardella/m.onnx"},
         "b/stage/bin",
         "b/stage/share/pardella/m.onnx"},
        // Nothing holds it: the installed place is named in the error.
        {"missing", data, {}, "usr/bin", "usr/share/pardella/m.onnx"},
        {"build tree without the file", data, {"b/CMakeCache.txt"}, "b/src/app", "b/src/share/pardella/m.onnx"},
        // A data folder above an installed program is no build tree.
        {"no cache above", data, {"share/pardella/m.onnx"}, "x/y/bin", "x/y/share/pardella/m.onnx"},
        // A folder is not a file.
        {"folder", data, {"usr/share/pardella/m.onnx/keep"}, "usr/bin", "usr/share/pardella/m.onnx"},
    };
    for (const LayoutCase& c : cases) {
        pardella::testing::TempDir dir;
        for (const char* file : c.files) {
            QDir().mkpath(QFileInfo(dir.file(QString::fromUtf8(file))).absolutePath());
            ASSERT_TRUE(pardella::testing::writeFile(dir.file(QString::fromUtf8(file)), "x"));
        }
        QDir().mkpath(dir.file(QString::fromUtf8(c.executableFolder)));
        EXPECT_EQ(findBundledFileFrom(c.kind, dir.file(QString::fromUtf8(c.executableFolder)), QStringLiteral("m.onnx")),
                  dir.file(QString::fromUtf8(c.expected)))
            << c.what;
    }
}

TEST(ModelLocation, EnvironmentOverridesAreTakenAsTheyStand)
{
    ScopedEnv models("PARDELLA_MODEL_DIR", {});
    ScopedEnv libraries("PARDELLA_LIBRARY_DIR", {});
    const char* variable = "PARDELLA_TEST_DATA_FILE";
    {
        ScopedEnv file(variable, "/nowhere/m.onnx");
        EXPECT_EQ(findDataFile(QStringLiteral("m.onnx"), variable), QStringLiteral("/nowhere/m.onnx"));
    }
    // Without one, this test program finds what the build copied into its tree.
    EXPECT_NE(findDataFile(QStringLiteral("m.onnx"), variable), QStringLiteral("/nowhere/m.onnx"));
    EXPECT_TRUE(QFileInfo(findDataFile(QStringLiteral("face_detection_back_256x256_barracuda.onnx"))).isFile());
    EXPECT_TRUE(QFileInfo(findDataFile(QStringLiteral("ch_PP-OCRv4_rec_infer.onnx"))).isFile());
    EXPECT_TRUE(QFileInfo(findBundledFile(BundledFile::library, QStringLiteral("libonnxruntime.so.1"))).isFile());

    // A folder named in the environment is the only one searched, even for a file it lacks.
    pardella::testing::TempDir dir;
    ScopedEnv chosen("PARDELLA_MODEL_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(findDataFile(QStringLiteral("face_detection_back_256x256_barracuda.onnx")),
              dir.file(QStringLiteral("face_detection_back_256x256_barracuda.onnx")));
    // The install script's layout keeps the runtime under the model folder...
    EXPECT_EQ(findBundledFile(BundledFile::library, QStringLiteral("libonnxruntime.so.1")),
              dir.file(QStringLiteral("onnxruntime/lib/libonnxruntime.so.1")));
    // ...unless a library folder is named.
    ScopedEnv libraryFolder("PARDELLA_LIBRARY_DIR", "/opt/ort");
    EXPECT_EQ(findBundledFile(BundledFile::library, QStringLiteral("libonnxruntime.so.1")),
              QStringLiteral("/opt/ort/libonnxruntime.so.1"));
}

} // namespace
