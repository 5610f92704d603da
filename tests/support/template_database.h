#pragma once

#include <QString>

namespace zavod::test {

// Writes at `path` a pos.db as the program's first run leaves it: the schema and the first-run
// rows, with new ids and stamped with the current clock's time. A template is built once through
// `DatabaseService` (hashing the owner's password, the slow part) and kept for the test program's
// later runs; every call copies it and gives the copy's rows their own ids and time, as a first
// run would.
void writeFirstRunDatabase(const QString& path);

} // namespace zavod::test
