/*
 * Reads a whole file into memory through a POSIX descriptor, bounded by a byte limit. The path is
 * opened first, and type and size are then checked on the open descriptor before a loop reads to
 * the end. The size reported by the system is only a first estimate: the loop applies the limit
 * again to the bytes that really arrive. Each failure leaves as a FileRefusedException, and the
 * descriptor is closed by its owner during unwinding.
 */
#include "core/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        // A failed open leaves -1 here, and there is nothing to close.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor number twice, perhaps after it was reused for another
    // file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void refuseTooLarge(const QString& path, qint64 maxBytes)
{
    throw FileRefusedException(FileRefusal::tooLarge,
        u"The file "_s + path + u" is larger than "_s + QString::number(maxBytes / (qint64(1024) * 1024))
            + u" MB, so it was not read."_s);
}

[[noreturn]] void refuseUnreadable(const QString& path, int error)
{
    throw FileRefusedException(FileRefusal::unreadable,
        u"The file "_s + path + u" could not be read: "_s + QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

FileRefusedException::FileRefusedException(FileRefusal reason, QString message)
    : ValidationException(std::move(message))
    , m_reason(reason)
{
}

QByteArray readRegularFile(const QString& path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        // Kept at once, because later library calls may overwrite errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            throw FileRefusedException(FileRefusal::missing, u"File not found: "_s + path);
        }
        refuseUnreadable(path, error);
    }
    // The checks are made on what was opened, so a file swapped in after a check is never read.
    struct stat info { };
    if (::fstat(file.get(), &info) != 0) {
        refuseUnreadable(path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileRefusedException(FileRefusal::notRegularFile,
            u"The file "_s + path
                + u" is not a regular file (a device, a pipe or a folder), so it was not read."_s);
    }
    if (info.st_size > maxBytes) {
        refuseTooLarge(path, maxBytes);
    }
    QByteArray bytes;
    // The spare byte lets the end be seen without growing: a 10-byte file gets 11 bytes, the first
    // read fills 10 and the next returns 0.
    bytes.resize(qsizetype(info.st_size) + 1);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                refuseTooLarge(path, maxBytes);
            }
            // Reached when the file holds more than fstat reported. With a reported size of 0, the
            // buffer goes from 1 byte to 4098. The cap of one byte past the limit is enough to
            // prove the file too large.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, filled * 2 + 4096)));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            refuseUnreadable(path, errno);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled > maxBytes) {
        refuseTooLarge(path, maxBytes);
    }
    bytes.resize(qsizetype(filled));
    return bytes;
}

} // namespace zavod
