#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace zavod {

class Connection;

struct ExpenseCategoryName {
    QString english; // the word older files were created with
    QString arabic; // the name a new file gets
};

// The expense categories a new database starts with, in order.
const QList<ExpenseCategoryName>& defaultExpenseCategories();
// Every setting a new database starts with (key, value), in order.
const QList<std::pair<QString, QString>>& defaultSettings();

// The user name and the password the owner account of a new database starts with. The password
// is a build setting, so no copy of it lives in the code.
QString initialOwnerUsername();
QString initialOwnerPassword();

// Writes the rows a new database starts with: the owner account "admin" with `ownerPassword`
// (hashed), the category "General", the expense categories, the default settings and the audit
// entry "system.db_created", all stamped with one time. Runs inside the caller's transaction,
// right after the schema was created.
void seedFirstRun(Connection& db, const QString& ownerPassword);

} // namespace zavod
