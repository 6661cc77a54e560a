#include "detection/ModelLocation.h"

#include "Fixtures.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace pardella;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray saved_;
    bool had_;
};

TEST(ModelLocation, InstalledFoldersBesideTheProgramComeBeforeTheBuildsOwn)
{
    ScopedEnv models("PARDELLA_MODEL_DIR", {});
    ScopedEnv libraries("PARDELLA_LIBRARY_DIR", {});
    const QString exe = QCoreApplication::applicationDirPath();
    const QStringList modelFolders = bundledFolders(BundledFile::model);
    ASSERT_EQ(modelFolders.size(), 2);
    EXPECT_EQ(modelFolders[0], QDir::cleanPath(exe + "/../share/pardella"));
    const QStringList libraryFolders = bundledFolders(BundledFile::library);
    ASSERT_EQ(libraryFolders.size(), 2);
    EXPECT_EQ(libraryFolders[0], QDir::cleanPath(exe + "/../lib/pardella"));
    EXPECT_TRUE(libraryFolders[1].endsWith("/onnxruntime/lib"));

    // The first folder that holds the file wins; a file found nowhere is reported where the
    // first folder would hold it.
    pardella::testing::TempDir dir;
    ASSERT_TRUE(pardella::testing::writeFile(dir.file("model.onnx"), "x"));
    ScopedEnv chosen("PARDELLA_MODEL_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(bundledFolders(BundledFile::model), QStringList{dir.path()});
    EXPECT_EQ(locateBundledFile(BundledFile::model, "model.onnx"), dir.file("model.onnx"));
    EXPECT_EQ(locateBundledFile(BundledFile::model, "absent.onnx"), dir.file("absent.onnx"));
    // The install script's layout keeps the runtime under the model folder.
    EXPECT_EQ(bundledFolders(BundledFile::library), QStringList{dir.path() + "/onnxruntime/lib"});
}

} // namespace
