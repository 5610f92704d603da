#include "platform/known_folders.h"

#include <QStandardPaths>

namespace zavod {

QString knownFolder(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::applicationData:
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    case KnownFolder::documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case KnownFolder::pictures:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    }
    return {};
}

} // namespace zavod
