/*
 * Lists, inserts and deletes the rows of parked carts. Each async method wraps the static core of
 * the same name: the list runs through db().run, while the two writes pass `write` the current
 * actor, the core and a function that builds the notice. The cores report a blank label or an
 * unknown id by throwing.
 */
#include "pos/held_order_repository.h"

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/translations.h"
#include "users/current_actor.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"held_orders"_s;

// The same action and id fill both the audit fields and the change event, so the two can't
// disagree.
WriteNotice heldOrderNotice(const QString& action, const QString& details, const QString& id)
{
    return {action, details, u"held_order"_s, id, {{DataDomain::heldOrders, action, id}}};
}

} // namespace

QList<HeldOrder> HeldOrderRepository::list(Connection& c)
{
    QueryOptions options;
    // Times have millisecond steps, so two holds can share one; the rowid keeps their insert order.
    options.orderBy = u"created_at DESC, rowid DESC"_s;
    return c.selectFrom(kTable, options).all<HeldOrder, RecordReader<HeldOrder>>();
}

HeldOrder HeldOrderRepository::hold(Connection& tx, HeldOrder order, const Actor& /*actor*/, QString now)
{
    order.label = order.label.trimmed();
    if (order.label.isEmpty()) {
        throw ValidationException(
            trOr(u"pos.val.enterHeldOrderName"_s, u"Enter a name for the held order"_s));
    }
    if (order.id.isEmpty()) {
        order.id = newId();
    }
    order.createdAt = parseIso(now).toUTC();
    QVariantMap values = order.toRow();
    // Replaces the text toRow made, so the row carries `now` exactly as given; `list` sorts on
    // this column.
    values.insert(u"created_at"_s, now);
    tx.insert(kTable, values);
    return order;
}

void HeldOrderRepository::remove(Connection& tx, const QString& id, const Actor& /*actor*/, QString /*now*/)
{
    // The count of deleted rows doubles as the existence check, so removing the same id twice
    // throws the second time.
    if (tx.remove(kTable, u"id = ?"_s, {id}) == 0) {
        throw NotFoundException(u"Held order "_s + id + u" not found"_s);
    }
}

QCoro::Task<QList<HeldOrder>> HeldOrderRepository::list() const
{
    co_return co_await db().run([](Connection& c) { return list(c); });
}

QCoro::Task<HeldOrder> HeldOrderRepository::hold(HeldOrder order) const
{
    // The notice is built from the stored record, not the captured order, because the core may
    // trim the label and create the id.
    co_return co_await write(
        currentActor(),
        [order](
            Connection& tx, const Actor& actor, const QString& now) { return hold(tx, order, actor, now); },
        [](const HeldOrder& stored) {
            return heldOrderNotice(
                u"held_order.create"_s, u"Order \""_s + stored.label + u"\" held"_s, stored.id);
        });
}

QCoro::Task<> HeldOrderRepository::remove(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { remove(tx, id, actor, now); },
        [id] { return heldOrderNotice(u"held_order.delete"_s, u"Held order removed"_s, id); });
}

} // namespace zavod
