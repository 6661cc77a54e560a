/*
 * Reads whole files into memory and puts finished output in place, turning errno values into
 * FileError on the way. Reading opens first and then judges the open descriptor, so the checks and
 * the bytes concern the same file. Replacing a file goes through writeHiddenTemporary(), a rename
 * and syncFolder(), in that order; writing into the old file is the fallback when its folder
 * refuses the temporary one. writeAllBytes() does the writing on both paths and returns its error
 * instead of throwing, which lets the callers clean up first.
 */
#include "FileAccess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pardella {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Rounds up, so one byte over 3 MB is shown as 4 and a single byte as 1.
QString megabytes(qint64 bytes) { return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)); }

// Closes the descriptor when the scope ends, also when a FileError is thrown. Copying is disabled
// because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Without a path, ENOENT gives the plain "does not exist" sentence, since there is no name to
// inspect.
QString describeReadError(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
        // Names are handed around as text; bytes that are not UTF-8 do not survive that and
        // come back as U+FFFD, so such a file can never be found under its decoded name.
        if (path.contains(QChar(0xFFFD)))
            return QStringLiteral("文件名含有无法识别的字符（不是 UTF-8 编码），无法打开；请把文件重命名后再试。");
        return QStringLiteral("文件不存在。");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取该文件的权限。");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是图片文件。");
    case ENAMETOOLONG:
        return QStringLiteral("文件名或路径过长。");
    case ELOOP:
        return QStringLiteral("文件的符号链接层次过多。");
    case EIO:
        return QStringLiteral("读取文件时发生输入/输出错误（磁盘或网络存储可能有故障）。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多，请关闭一些程序后再试。");
    case ENOMEM:
        return QStringLiteral("内存不足，无法读取该文件。");
    default:
        return QStringLiteral("无法读取文件（%1）。").arg(systemText(error));
    }
}

QString describeWriteError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足，文件未能写入；请腾出空间或换一个位置后再试。");
    case EFBIG:
        return QStringLiteral("文件超出了允许的最大文件大小，未能写入。");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入该位置的权限。");
    case EROFS:
        return QStringLiteral("该位置是只读的，无法写入。");
    case ENAMETOOLONG:
        return QStringLiteral("文件名或路径过长。");
    // The temporary file gets a new name, so a missing path here points to the folder and not to
    // the file.
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("目标文件夹不存在。");
    case EIO:
        return QStringLiteral("写入文件时发生输入/输出错误（磁盘或网络存储可能有故障）。");
    case EEXIST:
        return QStringLiteral("同名文件已存在。");
    default:
        return QStringLiteral("无法写入文件（%1）。").arg(systemText(error));
    }
}

QByteArray readImageFile(const QString& path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        // Non-blocking: opening a FIFO with no writer would otherwise wait for one forever.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // errno is copied before the message is built, because the calls made for that may
        // overwrite it.
        const int error = errno;
        throw FileError(describeReadError(error, path), error);
    }
    const Descriptor file(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        throw FileError(describeReadError(error, path), error);
    }
    // Opening a folder read-only succeeds, so the EISDIR error has to be raised by hand.
    if (S_ISDIR(info.st_mode))
        throw FileError(describeReadError(EISDIR), EISDIR);
    if (!S_ISREG(info.st_mode))
        throw FileError(QStringLiteral("这不是普通文件（可能是设备、管道或套接字），不能作为图片打开。"), 0);
    const auto tooLarge = [maxBytes] {
        return FileError(QStringLiteral("图片文件过大（超过 %1 MB），无法打开。").arg(megabytes(maxBytes)), EFBIG);
    };
    if (info.st_size > maxBytes)
        throw tooLarge();
    // Reads of a regular file never block; back to ordinary reads all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    QByteArray data;
    try {
        // Room for the size the file states, so a file that keeps it is read without a
        // reallocation; a file that grows meanwhile goes on in small chunks up to the limit.
        data.reserve(qsizetype(info.st_size));
        char probe[1 << 16];
        for (;;) {
            // Checked before each read, so a growing file can pass the limit by one chunk at most
            // before it is refused.
            if (data.size() > maxBytes)
                throw tooLarge();
            const qsizetype at = data.size();
            // Spare capacity is filled in place, up to 1 MiB at a time. Once the array is full,
            // the stack buffer takes the next read: for a file that kept its size this read
            // returns 0 and the array never has to grow just to find the end.
            const bool direct = data.capacity() > at;
            const qsizetype room = direct ? std::min<qsizetype>(data.capacity() - at, 1 << 20) : qsizetype(sizeof probe);
            char* target = probe;
            if (direct) {
                data.resize(at + room);
                target = data.data() + at;
            }
            ssize_t n;
            do {
                n = ::read(fd, target, size_t(room));
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                const int error = errno;
                throw FileError(describeReadError(error, path), error);
            }
            // Cuts the array back to the bytes that arrived; at the end of the file n is 0 and the
            // earlier size returns.
            if (direct)
                data.resize(at + qsizetype(n));
            else if (n > 0)
                data.append(probe, qsizetype(n));
            if (n == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        throw FileError(describeReadError(ENOMEM), ENOMEM);
    }
    if (data.size() > maxBytes)
        throw tooLarge();
    return data;
}

// An interrupted write is repeated from the same position, and a short one continues after the
// bytes taken. A write that takes nothing counts as EIO, or the loop might never end. Empty data
// succeeds without a write.
int writeAllBytes(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype remaining = data.size();
    while (remaining > 0) {
        const ssize_t n = ::write(fd, p, size_t(remaining));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        remaining -= n;
    }
    return 0;
}

unsigned newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is octal text after the six characters of "Umask:". A mask of 0022
                // gives 0666 & ~0022 = 0644, which is also the result when the line cannot be
                // read.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666u & ~mask;
            }
        }
    }
    return 0644u;
}

namespace {

[[noreturn]] void throwWriteError(int error) { throw FileError(describeWriteError(error), error); }

// The file is opened without O_TRUNC and cut only after all bytes are written, so the old contents
// are not thrown away up front. Unlike a rename, this changes the existing file as it goes.
void writeInPlace(const QByteArray& native, const QByteArray& data)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throwWriteError(errno);
    const Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw FileError(QStringLiteral("目标不是普通文件，无法写入。"), EINVAL);
    if (const int error = writeAllBytes(fd, data))
        throwWriteError(error);
    if (::ftruncate(fd, off_t(data.size())) != 0 || ::fsync(fd) != 0)
        throwWriteError(errno);
}

} // namespace

void writeFileReplacing(const QString& path, const QByteArray& data)
{
    ignoreFileSizeSignal();
    QByteArray native = QFile::encodeName(path);
    struct stat link {};
    // A rename over a symbolic link would replace the link itself, so the path is resolved to the
    // real file first. The folder below is then the real file's folder too.
    if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(native.constData(), nullptr)) {
            native = real;
            ::free(real);
        }
    }
    struct stat existing {};
    const bool exists = ::stat(native.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw FileError(QStringLiteral("目标不是普通文件，无法写入。"), EINVAL);
    // A rename would replace a file that its owner made read-only just as any other: the
    // file's own permission decides, as it does for a write into it.
    if (exists && ::access(native.constData(), W_OK) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            throw FileError(QStringLiteral("该文件是只读的，没有替换它；请换一个文件名，或先取消它的只读属性。"), error);
        throwWriteError(error);
    }

    const qsizetype slash = native.lastIndexOf('/');
    // "a.png" gives ".", "/a.png" gives "/" and "/tmp/a.png" gives "/tmp". The temporary file must
    // share the folder, because rename() does not work across file systems.
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    QByteArray temporary;
    try {
        temporary = writeHiddenTemporary(folder, data, exists ? unsigned(existing.st_mode & 07777) : newFileMode());
    } catch (const FileError& e) {
        // Only a refusal by the folder leads to the direct write, and only for an existing file
        // that is still writable. Errors such as a full disk are passed on with the old file
        // untouched.
        if ((e.code() == EACCES || e.code() == EPERM) && exists && ::access(native.constData(), W_OK) == 0)
            return writeInPlace(native, data);
        throw;
    }
    if (::rename(temporary.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throwWriteError(error);
    }
    // Comes after the rename so that the new directory entry is what gets flushed.
    syncFolder(folder);
}

QByteArray writeHiddenTemporary(const QByteArray& folder, const QByteArray& data, unsigned mode)
{
    // mkostemp() replaces the six X characters in this buffer, which then holds the real name. On
    // success the caller owns the file and has to rename or remove it.
    QByteArray temporary = folder + "/.pardella-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throwWriteError(errno);
    // Created owner-only; given the permissions the caller asks for.
    ::fchmod(fd, mode_t(mode));
    // Holds the first failure: later steps do not overwrite it, and the descriptor is closed
    // either way before the file is removed.
    int error = writeAllBytes(fd, data);
    // A file system that cannot flush this file says EINVAL or EROFS: nothing to wait for.
    if (!error && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    // On Linux the descriptor is released even when close reports EINTR.
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        throwWriteError(error);
    }
    return temporary;
}

void syncFolder(const QByteArray& folder)
{
    // fsync() needs a descriptor, so the folder is opened for reading. An empty name means the
    // current folder, and failures are not reported.
    const int dir = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Affects the whole process and stays in force. writeHiddenTemporary() does not call this itself,
// so its direct callers have to do so beforehand.
void ignoreFileSizeSignal()
{
    struct sigaction current {};
    // With SA_SIGINFO set the handler is kept in sa_sigaction, so the flag is tested before
    // sa_handler is looked at.
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace pardella
