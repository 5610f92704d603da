#pragma once

#include "cafe/cafe_table_repository.h"
#include "cafe/waiter_repository.h"
#include "core/errors.h"
#include "support/users_fixture.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod::test {

// What an order row is written with; the rest takes the values of an open dine-in order.
struct OrderRowSpec {
    std::optional<QString> tableId;
    QString status = QStringLiteral("open");
    std::optional<QString> waiterId;
    QString createdByType = QStringLiteral("user");
    std::optional<QString> createdById;
    QDateTime openedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
};

// A fresh database with the bus, session and audit services, and the two café repositories.
class CafeTest : public UsersTest {
public:
    // A table through the repository.
    CafeTable addTable(const QString& name, const std::optional<QString>& area = std::nullopt, int seats = 4,
        int position = 0);
    // A waiter through the repository (one bcrypt hash).
    Waiter addWaiter(const QString& username, const std::optional<QString>& pin = std::nullopt,
        const QString& fullName = QString());
    // An orders row written straight into the table, as the order store leaves one. Returns its id.
    QString insertOrder(const OrderRowSpec& spec);
    void insertOrderItem(const QString& orderId, double qty);
    // A phone session of the waiter; returns its id.
    QString insertSession(const QString& waiterId);
    int activeSessions(const QString& waiterId);

    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    // Runs statements on the program's connection (test triggers).
    void exec(const QString& sql);
    std::optional<QString> storedPinKey();
    std::optional<QString> storedPinHash(const QString& waiterId);
    // Every row of the table, ordered by id: to show that a refused write wrote nothing.
    ValueRows tableRows(const QString& table);

    CafeTableRepository tables;
    WaiterRepository waiters;
};

// The message of the AppException `task` ends with; "" when it ends normally.
template <typename T> QString failureOf(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

} // namespace zavod::test
