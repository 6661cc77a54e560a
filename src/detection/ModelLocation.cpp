#include "ModelLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef PARDELLA_DEFAULT_MODEL_DIR
#define PARDELLA_DEFAULT_MODEL_DIR "third_party_models"
#endif

namespace pardella {

namespace {

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QStringList bundledFolders(BundledFile kind)
{
    // A folder named in the environment is the only one searched.
    const bool model = kind == BundledFile::model;
    const QString models = qEnvironmentVariable("PARDELLA_MODEL_DIR");
    const QString libraries = qEnvironmentVariable("PARDELLA_LIBRARY_DIR");
    if (model && !models.isEmpty())
        return {models};
    if (!model && !libraries.isEmpty())
        return {libraries};
    if (!model && !models.isEmpty()) // the install script's layout
        return {models + QStringLiteral("/onnxruntime/lib")};
    QStringList out;
    const QString exe = executableDir();
    if (!exe.isEmpty())
        out << QDir::cleanPath(exe + (model ? QStringLiteral("/../share/pardella") : QStringLiteral("/../lib/pardella")));
    const QString built = QStringLiteral(PARDELLA_DEFAULT_MODEL_DIR);
    out << (model ? built : built + QStringLiteral("/onnxruntime/lib"));
    return out;
}

QString locateBundledFile(BundledFile kind, const QString& name)
{
    const QStringList folders = bundledFolders(kind);
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return folders.front() + QLatin1Char('/') + name;
}

} // namespace pardella
