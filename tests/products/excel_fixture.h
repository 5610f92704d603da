#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace zavod::test {

// A one-sheet workbook of our own writer, row by row from the top (row 1 first); a double is a
// number cell, anything else a text cell.
QByteArray workbookOf(const QList<QVariantList>& rows);

// A zip archive of the given (path, content) entries, deflated.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& entries);

// Runs Debian's python3 with the script and arguments; the standard output, or none when
// python3 or openpyxl is not installed (the test then skips).
std::optional<QString> runPython(const QString& script, const QStringList& arguments = {});

} // namespace zavod::test
