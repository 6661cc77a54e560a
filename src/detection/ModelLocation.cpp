#include "ModelLocation.h"

#include <QDir>
#include <QFileInfo>

namespace pardella {

namespace {

const char* const dataFolder = "share/pardella";
// Build outputs sit a few folders below the build tree's top (src/app, tests/detection).
constexpr int buildTreeDepth = 4;

// The running program's own file, symbolic links resolved, so a link to an installed
// program still finds the data beside the real one. Works before any application object.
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

} // namespace

QString findDataFileFrom(const QString& executableFolder, const QString& name)
{
    const QDir exeDir(executableFolder);
    const QString installed =
        QDir::cleanPath(exeDir.filePath(QStringLiteral("../") + QLatin1String(dataFolder) + QLatin1Char('/') + name));
    if (isReadableFile(installed))
        return installed;

    QDir dir = exeDir;
    for (int level = 0; level <= buildTreeDepth; ++level) {
        if (dir.exists(QStringLiteral("CMakeCache.txt"))) {
            const QString built = dir.filePath(QLatin1String(dataFolder) + QLatin1Char('/') + name);
            if (isReadableFile(built))
                return built;
            break;
        }
        if (!dir.cdUp())
            break;
    }
    return installed;
}

QString findDataFile(const QString& name, const char* environmentVariable)
{
    if (environmentVariable) {
        const QString override = qEnvironmentVariable(environmentVariable);
        if (!override.isEmpty())
            return override;
    }
    return findDataFileFrom(executableFolder(), name);
}

} // namespace pardella
