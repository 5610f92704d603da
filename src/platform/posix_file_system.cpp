#include "platform/posix_file_system.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunkBytes = qint64{1024} * 1024;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void failWithErrno(const QString& path, int error)
{
    throw FileSystemError(path + u": "_s + QString::fromStdString(std::generic_category().message(error)));
}

void syncFolderOf(const QString& path)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2) is variadic
    const int descriptor
        = ::open(native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

void makeFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw FileSystemError(folder + u": the folder could not be created"_s);
    }
}

// A new file open for writing, unbuffered so that a full disk fails the write that meets it.
void openNew(QFile& file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        throw FileSystemError(file.fileName() + u": "_s + file.errorString());
    }
}

void writeAll(QFile& file, QByteArrayView bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            throw FileSystemError(file.fileName() + u": "_s + file.errorString());
        }
        done += written;
    }
}

void syncFile(QFile& file)
{
    if (::fsync(file.handle()) != 0) {
        failWithErrno(file.fileName(), errno);
    }
}

void renameFile(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0) {
        failWithErrno(to, errno);
    }
    syncFolderOf(to);
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath()) {
        syncFolderOf(from);
    }
}

} // namespace

void PosixFileSystem::copyFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw FileSystemError(from + u": "_s + source.errorString());
    }
    QFile target(to);
    openNew(target);
    try {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kChunkBytes);
            if (source.error() != QFileDevice::NoError) {
                throw FileSystemError(from + u": "_s + source.errorString());
            }
            if (chunk.isEmpty()) {
                break;
            }
            writeAll(target, chunk);
        }
        syncFile(target);
    } catch (...) {
        target.remove();
        throw;
    }
    syncFolderOf(to);
}

void PosixFileSystem::writeFile(const QString& path, QByteArrayView bytes)
{
    makeFolderOf(path);
    QFile target(path);
    openNew(target);
    try {
        writeAll(target, bytes);
        syncFile(target);
    } catch (...) {
        target.remove();
        throw;
    }
    syncFolderOf(path);
}

void PosixFileSystem::link(const QString& existing, const QString& link)
{
    if (::link(native(existing).constData(), native(link).constData()) != 0) {
        failWithErrno(link, errno);
    }
    syncFolderOf(link);
}

void PosixFileSystem::rename(const QString& from, const QString& to)
{
    renameFile(from, to);
}

void PosixFileSystem::move(const QString& from, const QString& to)
{
    makeFolderOf(to);
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
        throw FileSystemError(to + u": a file is already there"_s);
    }
    renameFile(from, to);
}

void PosixFileSystem::replaceWithBackup(
    const QString& target, const QString& replacement, const QString& backup)
{
    link(target, backup);
    try {
        rename(replacement, target);
    } catch (...) {
        ::unlink(native(backup).constData());
        throw;
    }
}

std::shared_ptr<FileSystem> systemFileSystem()
{
    return std::make_shared<PosixFileSystem>();
}

} // namespace zavod
