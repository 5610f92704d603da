/*
 * Drives the orders board through fixed states and saves a PNG at each. SetUp() makes the folder
 * and sets the language, fillBoard() writes orders straight into the database, and Screens then
 * walks the tabs in two window sizes before opening dialogs over the last one. One controller
 * serves both sizes, so each pass puts its tab and filters back before it builds a view. A run
 * writes 16 pictures per language: six for each size, three order details and the cancel dialog.
 */
#include "cafe/ui/cancel_reason_dialog.h"
#include "cafe/ui/open_orders_tab.h"
#include "cafe/ui/order_detail_dialog.h"
#include "cafe/ui/orders_view.h"
#include "core/ui/search_field.h"
#include "orders_ui_fixture.h"

#include <QAbstractButton>
#include <QDir>

#include <gtest/gtest.h>

// Pictures of the orders board and its dialogs for a person to look at, written to the folder in
// ZAVOD_SHOTS (or /tmp/zavod_orders). A program of its own, built with the suites but not run by
// CTest: build/dev/tests/cafe/ui/orders_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    // An unset variable and an empty one both read as an empty string, so both give the default
    // folder.
    const QString chosen = qEnvironmentVariable("ZAVOD_SHOTS");
    return chosen.isEmpty() ? u"/tmp/zavod_orders"_s : chosen;
}

QDateTime minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes);
}

class OrdersGallery : public test::OrdersUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        // The base set-up chooses English, so the run's own language has to be applied after it.
        OrdersUiTest::SetUp();
        QDir().mkpath(folder());
        test::useLook(ThemeBrightness::light, language());
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    void save(const QString& name)
    {
        // Pending layout and paint events run first, or the picture could show the state before
        // the last change. A failed write ends this helper only: ASSERT_TRUE returns from save(),
        // and the test goes on to the next picture.
        test::drainEvents();
        const QString path = folder() + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    void fillBoard()
    {
        const CafeTable terrace = addTable(u"Terrace 12"_s);
        const CafeTable window = addTable(u"Window"_s);
        const Waiter hany = addWaiter(u"hany"_s, std::nullopt, u"Hany Samir"_s);
        const QString open1 = insertBoardOrder({.orderNo = u"ORD-20260105-0001"_s,
            .orderType = u"dine_in"_s,
            .tableId = terrace.id,
            .waiterId = hany.id,
            .customerName = u"Mona"_s,
            .guests = 3,
            .total = 18500,
            .openedAt = minutesAgo(95)});
        insertOrderItem(open1, 2);
        insertBoardOrder({.orderNo = u"ORD-20260105-0002"_s,
            .orderType = u"dine_in"_s,
            .status = u"bill_requested"_s,
            .tableId = window.id,
            .total = 7200,
            .openedAt = minutesAgo(60),
            .billRequestedAt = minutesAgo(5)});
        insertBoardOrder({.orderNo = u"ORD-20260105-0003"_s,
            .status = u"billed"_s,
            .customerName = u"\u0623\u062D\u0645\u062F \u0639\u0644\u064A"_s,
            .customerPhone = u"01001234567"_s,
            .total = 4500,
            .openedAt = minutesAgo(30),
            .billedAt = minutesAgo(2)});
        insertBoardOrder({.orderNo = u"ORD-20260105-0004"_s,
            .orderType = u"delivery"_s,
            .customerName = u"Sara Mahmoud Abdel Rahman El-Sayed"_s,
            .customerPhone = u"0122 999 1234"_s,
            .deliveryAddress = u"14 Nile Corniche, Building 7, Floor 3, Flat 12, Maadi"_s,
            .total = 26000,
            .openedAt = minutesAgo(12)});
        insertBoardOrder({.orderNo = u"ORD-20260105-0005"_s, .total = 1500, .openedAt = minutesAgo(3)});
        // Sixty finished orders, enough to need a second history page. The two remainders mix
        // kinds and outcomes: i = 0 is a cancelled dine-in order at the terrace, i = 1 a closed
        // takeaway for Guest 1, i = 2 a closed delivery for 0100 555 1002. Each closes 15 minutes
        // after it opens, so i = 1 opened 1460 minutes ago and closed 1445 minutes ago.
        for (int i = 0; i < 60; ++i) {
            insertBoardOrder({.orderNo = u"ORD-20260104-%1"_s.arg(i + 1, 4, 10, QChar(u'0')),
                .orderType = i % 3 == 0 ? u"dine_in"_s : (i % 3 == 1 ? u"takeaway"_s : u"delivery"_s),
                .status = i % 4 == 0 ? u"cancelled"_s : u"closed"_s,
                .tableId = i % 3 == 0 ? terrace.id : std::optional<QString>(),
                .customerName = i % 3 == 1 ? u"Guest %1"_s.arg(i) : std::optional<QString>(),
                .customerPhone = i % 3 == 2 ? u"0100 555 %1"_s.arg(1000 + i) : std::optional<QString>(),
                .cancelReason = i % 4 == 0 ? u"Customer left"_s : std::optional<QString>(),
                .total = 1000 + 250 * i,
                .openedAt = minutesAgo(24 * 60 + 20 * i),
                .closedAt = minutesAgo(24 * 60 + 20 * i - 15)});
        }
    }

    Order stored(const QString& orderNo)
    {
        const QString id = rows(u"SELECT id FROM orders WHERE order_no = ?"_s, {orderNo})
                               .value(0)
                               .value(u"id"_s)
                               .toString();
        return test::await(orders.getOrder(id, true)).value();
    }
};

TEST_P(OrdersGallery, Screens)
{
    fillBoard();
    for (const auto& [size, tag] :
        {std::pair(QSize(1400, 900), u"wide"_s), std::pair(QSize(900, 760), u"narrow"_s)}) {
        resizeWindow(size);
        controller().close();
        controller().setTab(0);
        controller().setOpenTypeFilter(std::nullopt);
        controller().setOpenSearch(QString());
        OrdersView* view = showBoard();
        save(u"01_open_"_s + tag);
        view->openTab()->typeChip(1)->click();
        save(u"02_open_dine_in_"_s + tag);
        view->openTab()->typeChip(0)->click();
        view->openTab()->searchField()->setText(u"sara"_s);
        // The controller gets the text directly, so the picture needs no wait for the field to
        // report it.
        controller().setOpenSearch(u"sara"_s);
        save(u"03_open_search_"_s + tag);
        view->openTab()->searchField()->clear();
        controller().setOpenSearch(QString());
        controller().setTab(1);
        save(u"04_history_"_s + tag);
        test::await(controller().setHistoryStatus(u"cancelled"_s));
        save(u"05_history_cancelled_"_s + tag);
        // The reset at the top of the loop leaves the history status alone, so it is cleared here
        // or the narrow pass would start with cancelled orders only.
        test::await(controller().setHistoryStatus(std::nullopt));
        controller().setTab(2);
        save(u"06_calls_empty_"_s + tag);
        controller().setTab(0);
    }
    for (const QString& number : {u"ORD-20260105-0001"_s, u"ORD-20260104-0002"_s, u"ORD-20260104-0001"_s}) {
        auto* dialog = OrderDetailDialog::openFor(stored(number), window());
        // The last nine characters keep the day apart: 0105-0001 and 0104-0001 would both be 0001
        // with four.
        save(u"07_detail_"_s + number.right(9));
        dialog->reject();
        test::drainEvents();
    }
    auto* reason = new CancelReasonDialog(window());
    reason->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, where exec() would block before the picture could be taken.
    reason->open();
    save(u"08_cancel_reason"_s);
    reason->reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, OrdersGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
