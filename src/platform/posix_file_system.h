#pragma once

#include "platform/file_system.h"

namespace zavod {

// The file steps on a POSIX system: a hard link then an atomic rename(2) for the replacement,
// fsync(2) of every written file and of the folders whose entries changed. Thread-safe.
class PosixFileSystem : public FileSystem {
public:
    void copyFile(const QString& from, const QString& to) override;
    void writeFile(const QString& path, QByteArrayView bytes) override;
    void link(const QString& existing, const QString& link) override;
    void rename(const QString& from, const QString& to) override;
    void move(const QString& from, const QString& to) override;
    // `link` of the target as the backup, then `rename` of the replacement over it: a failed
    // rename takes the backup name away again.
    void replaceWithBackup(const QString& target, const QString& replacement, const QString& backup) override;
};

} // namespace zavod
