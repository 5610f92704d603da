#pragma once

#include <QByteArray>
#include <QString>

namespace zavod {

// Writes `bytes` to `path` whole or not at all, through a temporary file beside it that replaces
// the target only once complete and synced: an existing file stays as it was on failure.
// AppException "Could not save <path>: <reason>" otherwise.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace zavod
