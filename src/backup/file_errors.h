#pragma once

#include <QString>

#include <stdexcept>

class QFile;

namespace zavod {

// A file-system failure, in the system's words (with the path it concerns). Any thread.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Flushes what was written to `file` (open for writing) through to the disk. FileError.
void syncToDisk(QFile& file);
// Makes a rename inside `folder` durable where the system allows it; a failure is ignored, since
// the file itself is already on the disk.
void syncFolder(const QString& folder);

} // namespace zavod
