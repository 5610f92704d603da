/*
 * Pushes a file's data and then its folder entry through to the disk, so that a finished file
 * survives a power cut under its final name.
 */
#include "backup/file_errors.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zavod {

using namespace Qt::StringLiterals;

void syncToDisk(QFile& file)
{
    // The system call flushes only what has already left Qt's own buffer, so this has to come
    // first.
    if (!file.flush()) {
        throw FileError(file.fileName() + u": "_s + file.errorString());
    }
#ifdef Q_OS_WIN
    const bool synced = ::_commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced) {
        throw FileError(
            file.fileName() + u": "_s + QString::fromStdString(std::generic_category().message(errno)));
    }
}

void syncFolder(const QString& folder)
{
#ifndef Q_OS_WIN
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2) is variadic
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Where the folder cannot be opened, the step is skipped.
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace zavod
