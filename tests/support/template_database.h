#pragma once

#include <QString>

namespace zavod::test {

// Writes at `path` a pos.db as the program's first run leaves it: the schema and the first-run
// rows, with new ids and stamped with the current clock's time. The first call of a process
// builds the file through `DatabaseService` (hashing the owner's password, the slow part); every
// call copies it and gives the copy's rows their own ids and time, as a first run would.
void writeFirstRunDatabase(const QString& path);

} // namespace zavod::test
