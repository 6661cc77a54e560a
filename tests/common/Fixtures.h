// Small helpers shared by the test programs. Fixtures are made at test time.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pardella::testing {

// Sets an environment variable (or, given an empty value, clears it) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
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
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray saved_;
    bool had_;
};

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

// A file's bytes together with which file it is (inode) and when it was last written. Two
// equal states mean the file was neither rewritten nor replaced in between, even with the
// same bytes.
struct FileState {
    bool exists = false;
    QByteArray bytes;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileState&) const = default;
};
FileState fileState(const QString& path);

} // namespace pardella::testing
