#pragma once

#include "core/regular_file.h"

#include <QList>
#include <QString>

namespace zavod::test {

// A path a user may pick by mistake or a setting may name that is no picture to read whole:
// what it is, the path, and why `readRegularFile` refuses it.
struct HostileFile {
    const char* what;
    QString path;
    FileRefusal refusal;
};

// Made in `folder`: a pipe nobody writes to, links to it and to /dev/zero, a 100 MiB file (sparse,
// so it takes no room) and a folder; with /dev/zero itself.
QList<HostileFile> makeHostileFiles(const QString& folder);

} // namespace zavod::test
