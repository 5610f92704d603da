/*
 * Prepares the café till for tests: it switches the business mode, shows the page with the real
 * dialogs connected, and creates tables, waiters and orders. A test calls showCafePage() once and
 * then settleTill() after each action that starts background work. Tables and orders go through
 * their repositories, while waiters are inserted with plain SQL.
 */
#include "cafe_till_fixture.h"

#include "cafe/cafe_table_repository.h"
#include "core/actor.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "pos/pos_controller.h"
#include "pos/ui/open_orders_dialog.h"
#include "pos/ui/open_orders_list.h"
#include "pos/ui/table_picker_dialog.h"
#include "support/wait_for.h"

#include <QListView>
#include <QTest>

namespace zavod::test {

using namespace Qt::StringLiterals;

void CafeTillTest::SetUp()
{
    PosPageTest::SetUp();
    setSetting(u"business_mode"_s, u"cafe"_s);
}

PosView& CafeTillTest::showCafePage()
{
    openOwnerShift();
    PosPageActions actions;
    actions.openOpenOrdersDialog
        = [](PosController& controller, QWidget* parent) { return openOpenOrdersDialog(controller, parent); };
    PosView& page = showPage(std::move(actions));
    QWidget* parent = window().widget();
    // Captures the window's widget by value, since the function is called long after this method
    // has returned.
    pos().setShowTableChooser([parent](PosController& controller, bool move) {
        return openTableChooser(controller, move, parent);
    });
    settleTill();
    return page;
}

CafeTable CafeTillTest::addTable(const QString& name, std::optional<QString> area, int seats)
{
    CafeTable table;
    table.name = name;
    table.area = std::move(area);
    table.seats = seats;
    return await(CafeTableRepository().create(table));
}

QString CafeTillTest::addWaiter(const QString& fullName)
{
    QString id = newId();
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, fullName, now](Connection& c) {
        // The username is "w" and the first eight characters of the new id, so waiters with the
        // same full name still get different ones.
        c.rawQuery(u"INSERT INTO waiters (id, username, full_name, password_hash, is_active, created_at, "
                   u"updated_at) VALUES (?, ?, ?, '', 1, ?, ?)"_s,
            {id, u"w"_s + id.left(8), fullName, now, now});
    }));
    return id;
}

Order CafeTillTest::seatOrder(
    const QString& tableId, const QList<Product>& products, std::optional<QString> waiterId)
{
    QList<CartLine> lines;
    for (const Product& product : products) {
        lines << lineOf(product);
    }
    return await(orders.openTableOrder(currentActor(), tableId, lines, std::move(waiterId)));
}

CartLine CafeTillTest::lineOf(const Product& product, double qty)
{
    CartLine line;
    line.productId = product.id;
    line.name = product.name;
    line.unitPrice = product.salePrice;
    line.costPrice = product.costPrice;
    line.qty = qty;
    line.unit = product.unit;
    return line;
}

void CafeTillTest::settleTill()
{
    // One finished task may start another or ask for a redraw, so drawing and waiting take turns
    // for five rounds before the busy flag is checked.
    for (int round = 0; round < 5; ++round) {
        render();
        waitIdle();
    }
    ASSERT_TRUE(waitFor([this] { return !pos().checkoutBusy.value(); }));
    render();
}

void CafeTillTest::tapOpenOrderRow(OpenOrdersDialog& dialog, int row)
{
    QListView* list = dialog.list();
    const QModelIndex index = dialog.model()->index(row);
    // Scrolling and redrawing come first, because visualRect gives the row's present place in the
    // viewport, and that is where the click goes.
    list->scrollTo(index);
    render();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

} // namespace zavod::test
