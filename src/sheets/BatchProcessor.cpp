#include "BatchProcessor.h"

#include "detection/SensitiveDetector.h"
#include "imaging/FileAccess.h"
#include "imaging/ImageEncoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/RedactionRenderer.h"
#include "imaging/TargetSizeEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

[[noreturn]] void throwWriteError(int error)
{
    throw FileError(describeWriteError(error), error);
}

// The encoded output in a hidden file of its own in the output folder, written, flushed
// to the disk and closed: only a complete file is ever given its final name. Removed when
// it is not placed (any failure, a cancellation, a name that never came free).
class PendingOutput {
public:
    PendingOutput(const QString& folder, const QByteArray& data)
        : folder_(QFile::encodeName(QDir(folder).path())),
          path_(writeHiddenTemporary(folder_, data, newFileMode())) // the permissions of any new file
    {
    }
    ~PendingOutput()
    {
        if (!placed_)
            ::unlink(path_.constData());
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    enum class Outcome { placed, nameTaken };

    // Gives the file `target` as its name, never replacing anything that has that name.
    Outcome placeAs(const QString& target, const QByteArray& data)
    {
        const QByteArray native = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, native.constData(), RENAME_NOREPLACE) == 0)
            return placed();
        if (errno == EEXIST)
            return Outcome::nameTaken;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
            throwWriteError(errno);
        // A file system without exclusive renames: a hard link fails on any existing name.
        if (::link(path_.constData(), native.constData()) == 0) {
            ::unlink(path_.constData());
            return placed();
        }
        if (errno == EEXIST)
            return Outcome::nameTaken;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
            throwWriteError(errno);
        // Nor hard links (FAT and the like): create the name exclusively and write the bytes
        // again; a failed write removes what it made.
        if (writeNewFile(target, data) == Outcome::nameTaken)
            return Outcome::nameTaken;
        ::unlink(path_.constData());
        return placed();
    }

private:
    Outcome placed()
    {
        placed_ = true;
        // The new name itself reaches the disk with the folder.
        syncFolder(folder_);
        return Outcome::placed;
    }

    // Removes the file this call created, and only that one: if something else has taken
    // the name meanwhile, it is left alone.
    static void removeCreated(const QByteArray& native, const struct stat& created, bool haveIdentity)
    {
        struct stat now {};
        if (::lstat(native.constData(), &now) != 0)
            return;
        if (haveIdentity && (now.st_dev != created.st_dev || now.st_ino != created.st_ino))
            return;
        ::unlink(native.constData());
    }

    // Creates `path` exclusively (O_EXCL never follows a symlink and fails on any existing
    // entry, file or not) and writes all of `data`.
    static Outcome writeNewFile(const QString& path, const QByteArray& data)
    {
        const QByteArray native = QFile::encodeName(path);
        int fd = -1;
        do {
            fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST)
                return Outcome::nameTaken;
            throwWriteError(errno);
        }
        struct stat created {};
        const bool haveIdentity = ::fstat(fd, &created) == 0;
        int error = writeAllBytes(fd, data);
        bool ok = error == 0;
        if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
            error = errno;
            ok = false;
        }
        // On Linux the descriptor is released even when close reports EINTR.
        if (::close(fd) != 0 && ok && errno != EINTR) {
            error = errno;
            ok = false;
        }
        if (!ok) {
            removeCreated(native, created, haveIdentity);
            throwWriteError(error);
        }
        return Outcome::placed;
    }

    QByteArray folder_;
    QByteArray path_;
    bool placed_ = false;
};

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
    QString tail = QCoreApplication::translate("Batch", "-已保护");
    if (attempt >= 2)
        tail += QLatin1Char('-') + QString::number(attempt);
    tail += jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png");
    // A file name holds at most maxFileNameBytes bytes: a long base is cut (at a character
    // boundary) so that the suffix, the number and the extension always fit.
    QString base = batchOutputBaseName(sourcePath);
    const qsizetype room = maxFileNameBytes - tail.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + tail;
}

BatchItemResult processBatchItem(const QString& sourcePath, const QString& folderPath, const BatchOptions& options,
                                 std::stop_token stop, const BatchItemHooks& hooks)
{
    checkpoint(stop);
    const QImage image = decodeLoadedImage(readImageFile(sourcePath)).image;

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

    // A write beyond the file-size limit must fail as a write, not kill the process.
    ignoreFileSizeSignal();
    checkpoint(stop);
    PendingOutput output(folderPath, encoded);
    const QDir folder(folderPath);
    for (qint64 attempt = 1;; ++attempt) {
        const QString target = folder.filePath(batchOutputFileName(sourcePath, attempt, jpeg));
        checkpoint(stop);
        if (hooks.beforeWriteAttempt)
            hooks.beforeWriteAttempt(target);
        if (output.placeAs(target, encoded) == PendingOutput::Outcome::placed)
            return BatchItemResult{target, int(regions.size())};
    }
}

} // namespace pardella
