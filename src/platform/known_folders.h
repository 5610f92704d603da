#pragma once

#include <QString>

namespace zavod {

// The folders the system keeps for the program and its user. Code asks here rather than the
// system itself, so that every place that stores or offers files agrees on where they are.
enum class KnownFolder {
    applicationData, // the program's own writable folder: the database, pictures, backups
    documents, // where the user's documents go: the first folder a file dialog offers
    pictures, // the user's pictures
};

// The folder's path, or an empty text when the system names none.
QString knownFolder(KnownFolder folder);

} // namespace zavod
