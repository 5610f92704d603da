#pragma once
// The statements a flow of the program runs, caught on its own connection, and their replay on
// a plain SQLite connection: the baseline of a benchmark that measures a whole screen load.
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace zavod {

class DatabaseService;

namespace bench {

class Statements;

// The statements `work` makes the database service run, with their values written in.
QStringList traceOf(DatabaseService& db, const std::function<void()>& work);
// The same statements as they were prepared, with their "?" marks: what a baseline that binds the
// values itself must prepare, in that order.
QStringList preparedTextsOf(DatabaseService& db, const std::function<void()>& work);
// Stops the program unless `baseline`, preparing on `statements`, prepares the very statements
// that `ours` makes the database service prepare, in the same order; prints both lists when not.
void requireSamePrepared(DatabaseService& db, Statements& statements, const std::function<void()>& ours,
    const std::function<void()>& baseline, const std::string& what);
// Runs each statement to its end and reads every column of every row, as a reader that keeps
// the values would; gives the number of rows.
int replay(Statements& statements, const QStringList& sql);
// Prints the statements of `sql` that take longest on the baseline connection, slowest first.
void printSlowest(Statements& statements, const QStringList& sql, const char* what);

} // namespace bench
} // namespace zavod
