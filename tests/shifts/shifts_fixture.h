#pragma once

#include "shifts/shift_repository.h"
#include "support/users_fixture.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zavod::test {

// One payment of a seeded sale: method and amount in minor units.
using Payment = std::pair<QString, qint64>;

// A fresh pos.db with the users fixture's services, a shift repository, and rows of the tables
// that other parts of the program write (sales, returns, expenses), seeded with plain SQL.
class ShiftsTest : public UsersTest {
public:
    void SetUp() override;

    ShiftRepository& shifts() { return m_shifts; }

    // A cashier account written straight into users; returns its id.
    QString cashier(const QString& username);
    // A shifts row as given, for states that only time or old files make (ties, real amounts).
    void insertShiftRow(const QVariantMap& values);

    // A sale of `shiftId` with its payments; payments less change should equal the total, as the
    // till writes them. Returns the sale id.
    QString addSale(const QString& shiftId, const QString& userId, qint64 total,
        const QList<Payment>& payments, qint64 change = 0,
        const QString& status = QStringLiteral("completed"));
    void setSaleStatus(const QString& saleId, const QString& status);
    // A return of `saleId` tied to `shiftId` (none: no shift). Returns the return id.
    QString addReturn(const QString& saleId, const std::optional<QString>& shiftId, const QString& userId,
        const QString& refundMethod, qint64 total);
    // An expense tied to `shiftId` (none: no shift). Returns the expense id.
    QString addExpense(const std::optional<QString>& shiftId, const QString& userId, const QString& method,
        qint64 amount, bool active = true);
    void deactivateExpense(const QString& expenseId);

    // Every shifts row as stored, ordered by id.
    ValueRows shiftRows();
    // The shifts row of `id` as stored.
    ValueRow shiftRow(const QString& id);

private:
    QString expenseCategory();

    ShiftRepository m_shifts;
    QString m_categoryId;
    int m_documents = 0;
};

} // namespace zavod::test
