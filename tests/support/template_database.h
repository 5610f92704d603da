#pragma once

#include <QString>

#include <functional>

namespace zavod::test {

// Writes at `path` a pos.db as the program's first run leaves it: the schema and the first-run
// rows, with new ids and stamped with the current clock's time. A template is built once through
// `DatabaseService` (hashing the owner's password, the slow part) and kept for the test program's
// later runs; every call copies it and gives the copy's rows their own ids and time, as a first
// run would.
void writeFirstRunDatabase(const QString& path);

// The owner's password hash in the database last written by `writeFirstRunDatabase`: the seed's
// hash of `initialOwnerPassword()`. Empty before the first one.
QString firstRunOwnerPasswordHash();

// The text `make` gives, made once per build of the test program and kept beside the template for
// its later cases; `key` names it among the program's kept files (letters, digits, "-").
QString keptBesideProgram(const QString& key, const std::function<QString()>& make);

} // namespace zavod::test
