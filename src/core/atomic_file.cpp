#include "core/atomic_file.h"

#include "core/errors.h"

#include <QSaveFile>

namespace zavod {

using namespace Qt::StringLiterals;

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const auto failed = [&path](const QString& reason) {
        return AppException(u"Could not save "_s + path + u": "_s + reason);
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw failed(file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw failed(reason);
    }
    // commit() flushes and syncs the temporary file before it takes the target's place.
    if (!file.commit()) {
        throw failed(file.errorString());
    }
}

} // namespace zavod
