#include "ModelLocation.h"

#include <QDir>
#include <QFileInfo>

namespace pardella {

namespace {

// Build outputs sit a few folders below the build tree's top (src/app, tests/detection).
constexpr int buildTreeDepth = 4;

QString subfolder(BundledFile kind)
{
    return kind == BundledFile::data ? QStringLiteral("share/pardella") : QStringLiteral("lib/pardella");
}

// The running program's own file, symbolic links resolved, so a link to an installed
// program still finds the files beside the real one. Works before any application object.
QString executableFolder()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.canonicalFilePath()).absolutePath();
}

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

// The folder the environment names for this kind, or nothing.
QString environmentFolder(BundledFile kind)
{
    const QString models = qEnvironmentVariable("PARDELLA_MODEL_DIR");
    if (kind == BundledFile::data)
        return models;
    const QString libraries = qEnvironmentVariable("PARDELLA_LIBRARY_DIR");
    if (!libraries.isEmpty())
        return libraries;
    return models.isEmpty() ? QString() : models + QStringLiteral("/onnxruntime/lib");
}

} // namespace

QString findBundledFileFrom(BundledFile kind, const QString& executableFolder, const QString& name)
{
    const QString relative = subfolder(kind) + QLatin1Char('/') + name;
    const QDir exeDir(executableFolder);
    const QString installed = QDir::cleanPath(exeDir.filePath(QStringLiteral("../") + relative));
    if (isReadableFile(installed))
        return installed;

    QDir dir = exeDir;
    for (int level = 0; level <= buildTreeDepth; ++level) {
        if (dir.exists(QStringLiteral("CMakeCache.txt"))) {
            const QString built = dir.filePath(relative);
            if (isReadableFile(built))
                return built;
            break;
        }
        if (!dir.cdUp())
            break;
    }
    return installed;
}

QString findBundledFile(BundledFile kind, const QString& name, const char* environmentVariable)
{
    if (environmentVariable) {
        const QString override = qEnvironmentVariable(environmentVariable);
        if (!override.isEmpty())
            return override;
    }
    const QString folder = environmentFolder(kind);
    if (!folder.isEmpty())
        return QDir(folder).filePath(name);
    return findBundledFileFrom(kind, executableFolder(), name);
}

} // namespace pardella
