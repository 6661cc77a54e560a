// Small helpers shared by the test programs. Fixtures are made at test time.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pardella::testing {

// A temporary folder removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
};

// A smooth colourful test image in the canonical format.
QImage gradientImage(int width, int height);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

} // namespace pardella::testing
