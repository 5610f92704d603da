#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace zavod {

class Connection;

// What a generated expenses database holds, for the measures that read it.
struct GeneratedExpenses {
    QString userId;
    QStringList categoryIds;
    QDate busiestMonth; // first day of the month with the most expenses
};

// Fills a database that has the schema with one user, `categories` expense categories and
// `expenses` expenses spread over the three years before 2027, the same for every run of the same
// seed: mixed Arabic and English descriptions (alef forms and harakat among them), the four
// payment methods, some receipt references, one expense in twenty deactivated.
GeneratedExpenses generateExpenses(
    Connection& c, int expenses = 100'000, int categories = 40, unsigned seed = 20261216);

} // namespace zavod
