#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <stdexcept>

namespace zavod {

// A file step that failed, in the system's words with the path it concerns.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The file steps that put a restored database and its files in place, one call each, so that
// every step can fail on its own (a full disk, a refused rename) and the caller can put back what
// it did. Calls block: callers run them on a worker thread. Each throws `FileSystemError`.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Copies `from` to the new file `to` (which must not exist) and flushes it to the disk.
    virtual void copyFile(const QString& from, const QString& to) = 0;
    // Writes `bytes` as the new file `path` (which must not exist), its folder made when missing,
    // and flushes it to the disk.
    virtual void writeFile(const QString& path, QByteArrayView bytes) = 0;
    // Makes `link` a second name of the file `existing` (a hard link; `link` must not exist).
    virtual void link(const QString& existing, const QString& link) = 0;
    // Gives the file `from` the name `to` in one step, replacing any file there; both on one
    // file system.
    virtual void rename(const QString& from, const QString& to) = 0;
    // Moves the file `from` to `to`, where nothing may be, its folder made when missing.
    virtual void move(const QString& from, const QString& to) = 0;
    // Puts the file `replacement` at `target` in one step and keeps the file that was there as
    // `backup` (which must not exist), so that `target` always names a whole file.
    virtual void replaceWithBackup(const QString& target, const QString& replacement, const QString& backup)
        = 0;
};

// The file system of the platform the program runs on.
std::shared_ptr<FileSystem> systemFileSystem();

} // namespace zavod
