#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace zavod {

// A stored JSON array of texts (option values, a variant's values) as a list. Anything that is
// not a non-empty text, text that is not JSON and JSON that is not an array give the empty list;
// null elements are skipped, numbers become their decimal text ("2", "2.5") and other elements
// their JSON text. Never throws.
QStringList decodeStringList(const QVariant& value);
QStringList decodeStringList(const QString& text);

// The standard JSON text of the texts as an array, in order: ["Small","Large"].
QString encodeStringList(const QStringList& values);

} // namespace zavod
