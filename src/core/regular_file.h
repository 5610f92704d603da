#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>

namespace zavod {

// Pictures and logos are read whole into memory, and a backup embeds them: a file beyond this
// is no picture a shop would print or show.
inline constexpr qint64 kMaxPictureFileBytes = qint64(16) * 1024 * 1024;

enum class FileRefusal { missing, notRegularFile, tooLarge, unreadable };

// A file that `readRegularFile` would not read, with a message that names the path and why.
class FileRefusedException : public ValidationException {
public:
    FileRefusedException(FileRefusal reason, QString message);

    FileRefusal reason() const noexcept { return m_reason; }

private:
    FileRefusal m_reason;
};

// The whole content of the file at `path` (links followed) when it is a regular file of at most
// `maxBytes`; FileRefusedException otherwise. A device, a pipe, a socket or a folder is refused
// without being read or waited on, and a file that grows past the limit while it is read is
// refused too, so no more than `maxBytes` is ever held. Blocking: run it off the UI thread.
QByteArray readRegularFile(const QString& path, qint64 maxBytes = kMaxPictureFileBytes);

} // namespace zavod
