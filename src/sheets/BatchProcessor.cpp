#include "BatchProcessor.h"

#include "detection/SensitiveDetector.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/RedactionRenderer.h"
#include "imaging/TargetSizeEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pardella {

namespace {

void checkpoint(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

[[noreturn]] void throwErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

QByteArray readWholeFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwErrno(errno, "无法读取源文件");

    QByteArray data;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data.reserve(qsizetype(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throwErrno(error, "无法读取源文件");
        }
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return data;
}

enum class WriteOutcome { written, nameTaken };

// Removes the file this call created, and only that one: if something else has taken the
// name meanwhile, it is left alone.
void removeCreated(const QByteArray& native, const struct stat& created, bool haveIdentity)
{
    struct stat now {};
    if (::lstat(native.constData(), &now) != 0)
        return;
    if (haveIdentity && (now.st_dev != created.st_dev || now.st_ino != created.st_ino))
        return;
    ::unlink(native.constData());
}

// Creates `path` exclusively (O_EXCL never follows a symlink and fails on any existing
// entry, file or not) and writes all of `data`. A failure after the create removes the
// partly written file, so no truncated output is ever left looking finished.
WriteOutcome writeNewFile(const QString& path, const QByteArray& data)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return WriteOutcome::nameTaken;
        throwErrno(errno, "无法写入输出文件");
    }

    struct stat created {};
    const bool haveIdentity = ::fstat(fd, &created) == 0;
    int error = 0;
    const char* p = data.constData();
    qsizetype remaining = data.size();
    while (remaining > 0) {
        const ssize_t n = ::write(fd, p, size_t(remaining));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO;
            break;
        }
        p += n;
        remaining -= n;
    }
    // On Linux the descriptor is released even when close reports EINTR.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        removeCreated(native, created, haveIdentity);
        throwErrno(error, "无法写入输出文件");
    }
    return WriteOutcome::written;
}

QByteArray encodeOutput(const QImage& rendered, const BatchOptions& options, const std::stop_token& stop,
                        bool& jpeg)
{
    if (options.targetBytes) {
        jpeg = true;
        TargetSizeResult result = encodeToTargetSize(rendered, *options.targetBytes, true, stop);
        if (!result.metTarget)
            throw TargetSizeFailure(TargetSizeError::noEncoding);
        return std::move(result.data);
    }
    jpeg = options.jpegQuality.has_value();
    const ExportFormat format = jpeg ? ExportFormat::jpeg(*options.jpegQuality) : ExportFormat::png();
    return encodeWithoutMetadata(rendered, format, 1);
}

} // namespace

QString batchOutputBaseName(const QString& sourcePath)
{
    const QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    qsizetype leadingDots = 0;
    while (leadingDots < name.size() && name[leadingDots] == QLatin1Char('.'))
        ++leadingDots;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > leadingDots)
        return name.left(dot);
    return name;
}

QString batchOutputFileName(const QString& sourcePath, qint64 attempt, bool jpeg)
{
    QString name = batchOutputBaseName(sourcePath) + QCoreApplication::translate("Batch", "-已保护");
    if (attempt >= 2)
        name += QLatin1Char('-') + QString::number(attempt);
    name += jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png");
    return name;
}

BatchItemResult processBatchItem(const QString& sourcePath, const QString& folderPath, const BatchOptions& options,
                                 std::stop_token stop, const BatchItemHooks& hooks)
{
    checkpoint(stop);
    const QImage image = decodeLoadedImage(readWholeFile(sourcePath)).image;

    std::vector<RedactionRegion> regions;
    if (options.detect) {
        const DetectionOptions detection{options.categories, options.customKeywords};
        regions = hooks.detectRegions ? hooks.detectRegions(image, detection)
                                      : SensitiveDetector::detectRegions(image, detection);
    }
    checkpoint(stop);

    const QImage rendered = hooks.renderImage
                                ? hooks.renderImage(image, regions, options.style, options.watermark, stop)
                                : renderRedactedImage(image, regions, options.style, options.watermark, stop);
    checkpoint(stop);

    bool jpeg = false;
    const QByteArray encoded = encodeOutput(rendered, options, stop, jpeg);

    const QDir folder(folderPath);
    for (qint64 attempt = 1;; ++attempt) {
        const QString target = folder.filePath(batchOutputFileName(sourcePath, attempt, jpeg));
        checkpoint(stop);
        if (hooks.beforeWriteAttempt)
            hooks.beforeWriteAttempt(target);
        if (writeNewFile(target, encoded) == WriteOutcome::written)
            return BatchItemResult{target, int(regions.size())};
    }
}

} // namespace pardella
