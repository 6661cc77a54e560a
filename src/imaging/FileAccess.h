// Reading image files and writing output files with errors a user can act on. Every
// failure is a FileError whose message says, in the program's own words, what happened
// (a missing file, a folder or device instead of a file, a full disk, ...).
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pardella {

class FileError : public std::runtime_error {
public:
    FileError(const QString& message, int code) : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; } // the errno behind it; 0 when there is none
    QString message() const { return QString::fromUtf8(what()); }

private:
    int code_;
};

// Largest image file that is read at all: the compressed bytes of the largest image the
// decoder accepts (1 GB of pixels, stored without compression) with room for its headers.
inline constexpr qint64 maxImageFileBytes = qint64(1024 + 64) * 1024 * 1024;

// The whole of a regular file. Anything else (folder, FIFO, socket, device; also behind a
// symbolic link) is refused before a byte is read, without ever blocking in open(); a file
// larger than `maxBytes` is refused before reading, and the bytes are read in bounded
// chunks so that a file growing while it is read cannot exceed the limit either. Throws
// FileError.
QByteArray readImageFile(const QString& path, qint64 maxBytes = maxImageFileBytes);

// What an errno of reading or writing means to the user, as a sentence. `path` is used to
// tell a name that is not valid UTF-8 (which cannot be opened through a QString) from one
// that does not exist.
QString describeReadError(int error, const QString& path = {});
QString describeWriteError(int error);

// Writes all of `data` to `fd` (retrying short writes); 0 or the errno that stopped it.
int writeAllBytes(int fd, const QByteArray& data);

// Permission bits of a newly created file: 0666 less the process's file creation mask,
// read without changing the mask (umask() would, for every thread at once).
unsigned newFileMode();

// Writes `data` to a new hidden file (".pardella-XXXXXX") in `folder`, a native path, with
// the permission bits `mode`; the file is flushed to the disk and closed, and its native path
// returned. Throws FileError (its code the errno: EACCES or EPERM when the folder refuses the
// file); a failure leaves nothing behind.
QByteArray writeHiddenTemporary(const QByteArray& folder, const QByteArray& data, unsigned mode);

// Flushes the names in a folder (one just created or renamed) to the disk; best effort.
void syncFolder(const QByteArray& folder);

// Replaces (or creates) the regular file `path` with `data`: written to a hidden temporary
// file in the same folder, flushed to the disk and renamed over the old file, so the old
// contents stay whole until the new ones are complete; a symbolic link is followed, and the
// old file's permissions are kept. A file the caller may not write (read-only) is refused. When the folder refuses the temporary file but the file
// itself is writable, the bytes are written into the file directly and it is cut to their
// length afterwards. Throws FileError; a failure leaves no temporary file behind.
void writeFileReplacing(const QString& path, const QByteArray& data);

// Makes a write beyond the process's file-size limit fail with EFBIG instead of killing the
// process with SIGXFSZ. Called before writing by everything that writes output files;
// leaves a disposition that someone else has chosen alone.
void ignoreFileSizeSignal();

} // namespace pardella
