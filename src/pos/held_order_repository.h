#pragma once

#include "data/base_repository.h"
#include "pos/held_order.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// The held_orders table: carts parked by the till, shared by every user and kept across restarts.
// Rows are only inserted and deleted. Each write has a core for a caller's transaction (rows only)
// and an async form that runs it by itself, then writes its audit entry, then announces
// "heldOrders". No state; the selling screen's controller owns one.
class HeldOrderRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // --- cores: database thread ---
    // Every held order, newest first; orders held at the same instant, the later insert first.
    static QList<HeldOrder> list(Connection& c);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Stores `order` with its label trimmed and created_at `now` (an empty id gets a new one).
    // ValidationException for a blank label. Returns the stored record.
    static HeldOrder hold(Connection& tx, HeldOrder order, const Actor& actor, QString now);
    // NotFoundException "Held order <id> not found" when no row has the id.
    static void remove(Connection& tx, const QString& id, const Actor& actor, QString now);

    // --- the same by themselves ---
    QCoro::Task<QList<HeldOrder>> list() const;
    // Then the audit entry "held_order.create" and the event (heldOrders, "held_order.create", id).
    QCoro::Task<HeldOrder> hold(HeldOrder order) const;
    // Then the audit entry "held_order.delete" and the event (heldOrders, "held_order.delete", id).
    QCoro::Task<> remove(QString id) const;
};

} // namespace zavod
