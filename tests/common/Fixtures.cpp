/*
 * Creates and removes temporary folders, draws a test image and reads, writes and fingerprints
 * files. Failures show in the return values: empty bytes, false or a default FileState.
 */
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>

namespace pardella::testing {

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pardella-test-XXXXXX"));
    // The local QTemporaryDir ends with this constructor and would take the folder with it;
    // ~TempDir removes it instead.
    dir.setAutoRemove(false);
    path_ = dir.path();
}

TempDir::~TempDir() { QDir(path_).removeRecursively(); }

QImage gradientImage(int width, int height)
{
    QImage img(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uchar*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Runs from 0 to 255 across the width; max() avoids dividing by zero in an image one
            // pixel wide.
            line[4 * x + 0] = uchar((x * 255) / std::max(1, width - 1));
            line[4 * x + 1] = uchar((y * 255) / std::max(1, height - 1));
            // Goes from 64 in the first corner to 127 + 64 = 191 in the opposite one.
            line[4 * x + 2] = uchar(((x + y) * 127) / std::max(1, width + height - 2) + 64);
            line[4 * x + 3] = 255;
        }
    }
    return img;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

FileState fileState(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return FileState{true, readFile(path), quint64(info.st_ino),
                     qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec)};
}

} // namespace pardella::testing
