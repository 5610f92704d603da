#pragma once

#include <QString>
#include <QStringList>

namespace zavod::bench {

// The shifts benchmark database: 10,000 shifts of 20 cashiers (each cashier's latest one open),
// 300,000 sales with their payments, 3,000 returns and 10,000 expenses, the same on every run.
// One open shift holds 2,000 of the sales.
struct ShiftBenchData {
    static constexpr int kUsers = 20;
    static constexpr int kShifts = 10'000;
    static constexpr int kSales = 300'000;
    static constexpr int kBigShiftSales = 2'000;
    static constexpr int kReturns = 3'000;
    static constexpr int kExpenses = 10'000;

    QString path; // a database file with the program's schema
    QStringList userIds;
    QString bigShiftId; // open, with kBigShiftSales sales
    QString bigShiftUserId;
};

// The generated file, made once and then kept in the temporary folder under a name that carries
// the schema and generator versions, so later programs and runs reuse it. Throws
// std::runtime_error when it cannot be made.
ShiftBenchData shiftBenchDatabase();

} // namespace zavod::bench
