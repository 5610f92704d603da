/*
 * Renders the dashboard's expiry parts and the whole board into PNG files, once for each
 * combination of language and brightness. Each test fills the database as far as its picture
 * needs, shows a page or dialog in the fixture's window and calls save, which grabs the window
 * with its dialogs. Almost nothing is asserted beyond the picture being written and dialogs
 * appearing, since the result is judged by eye. Pages are deleted between pictures so that one
 * does not show up in the next.
 */
#include "core/async.h"
#include "core/clock.h"
#include "core/ui/labeled_field.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/ui/dashboard_expiry_card.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/expiry_alert_dialog.h"
#include "dashboard/ui/expiry_days_dialog.h"
#include "dashboard/ui/expiry_window_selector.h"
#include "dashboard_ui_fixture.h"
#include "data/database_service.h"

#include <QDir>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the dashboard's expiry card, its window menu, the custom days dialog and the
// expiry alert for a person to look at, written to /tmp/zavod_dashboard/. A program of its own,
// built with the suites but not run by CTest: build/dev/tests/dashboard/ui/dashboard_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_dashboard"_s;

// The parameter is a pair of language code and brightness, and both end up in the file name, so
// the runs do not overwrite each other's pictures.
class DashboardGallery : public test::DashboardUiTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, ThemeBrightness>> {
public:
    void SetUp() override
    {
        DashboardUiTest::SetUp();
        QDir().mkpath(kFolder);
        // This has to follow the base SetUp, which sets the light theme and English itself.
        test::useLook(brightness(), language());
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    ThemeBrightness brightness() const { return std::get<1>(GetParam()); }

    void save(const QString& name)
    {
        // Pending layout and paint events are handled first, so the picture shows the finished
        // state. For the name 01_card_wide in English and dark, the file becomes
        // 01_card_wide_en_dark.png.
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language()
            + (brightness() == ThemeBrightness::dark ? u"_dark"_s : u"_light"_s) + u".png"_s;
        // A fatal failure in here returns from save alone; the calling test goes on to its next
        // picture.
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // A page of the window's width holding the card at `width` pixels, at the top.
    QWidget* page(DashboardExpiryCard* card, int width)
    {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 24, 24, 24);
        // The fixed width keeps the card from following the window, so 1100 gives the side-by-side
        // sections and 600 the stacked ones.
        card->setFixedWidth(width);
        column->addWidget(card, 0, Qt::AlignLeading);
        column->addStretch(1);
        return holder;
    }

    void addStock()
    {
        const QStringList names{u"Fresh milk 1 l"_s, u"\u0644\u0628\u0646 \u0632\u0628\u0627\u062F\u064A"_s,
            u"Greek yoghurt"_s, u"\u062C\u0628\u0646\u0629 \u0628\u064A\u0636\u0627\u0621"_s,
            u"Orange juice"_s, u"Hummus tub"_s};
        // The six products expired 1, 4, 7, 10, 13 and 16 days ago, one more than the card has
        // rows for, so the picture includes the "more" text. The three added below expire today,
        // in 2 and in 9 days and fill the soon section.
        for (int i = 0; i < names.size(); ++i) {
            addProduct(names[i], -1 - i * 3, 3 + i);
        }
        addProduct(u"Sliced bread"_s, 0, 12);
        addProduct(u"\u062E\u0628\u0632 \u0639\u0631\u0628\u064A"_s, 2, 8.5);
        addProduct(u"Eggs, dozen"_s, 9, 40);
    }
};

TEST_P(DashboardGallery, Card)
{
    addStock();
    DashboardExpiry& expiry = openDashboard();
    auto* wide = new DashboardExpiryCard(expiry);
    QWidget* widePage = page(wide, 1100);
    show(widePage);
    save(u"01_card_wide"_s);

    QTest::mouseClick(wide->windowSelector(), Qt::LeftButton);
    save(u"04_window_menu"_s);
    // The menu opened by the click is closed before its page is deleted, and would otherwise cover
    // the narrow card's picture.
    for (QMenu* menu : window()->findChildren<QMenu*>()) {
        menu->close();
    }
    // The layout made the card a child of this page, so the card goes with it and must not be
    // deleted separately.
    delete widePage;

    auto* narrow = new DashboardExpiryCard(expiry);
    QWidget* narrowPage = page(narrow, 600);
    show(narrowPage);
    save(u"02_card_narrow"_s);
    delete narrowPage;
}

TEST_P(DashboardGallery, EmptyCard)
{
    // No stock has been added, so the card shows its empty state.
    DashboardExpiry& expiry = openDashboard();
    auto* card = new DashboardExpiryCard(expiry);
    show(page(card, 900));
    save(u"03_card_empty"_s);
}

TEST_P(DashboardGallery, CustomDaysDialog)
{
    show(new QWidget);
    // ask completes when the dialog ends, so it runs detached while the test goes on to find and
    // fill the dialog. The reject at the end lets the coroutine finish.
    runDetached(u"gallery"_s, [](QPointer<QWidget> parent) -> QCoro::Task<> {
        co_await ExpiryDaysDialog::ask(30, parent);
    }(window()));
    ExpiryDaysDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<ExpiryDaysDialog>()) != nullptr; }));
    // 366 is one above the maximum, so submitting leaves the dialog open with its error for the
    // picture.
    dialog->daysField()->setText(u"366"_s);
    dialog->submit();
    save(u"05_custom_days_error"_s);
    dialog->reject();
}

TEST_P(DashboardGallery, Alerts)
{
    show(new QWidget);
    const auto none = [] {};
    auto* soonOnly = new ExpiryAlertDialog({0, 4, 30, none, none}, window());
    soonOnly->open();
    save(u"06_alert_soon_only"_s);
    // The first alert is removed before the second opens, so that the second picture holds one
    // dialog.
    delete soonOnly;
    auto* both = new ExpiryAlertDialog({6, 3, 30, none, none}, window());
    both->open();
    save(u"07_alert_both"_s);
    delete both;
}

// A month of sales with returns, payments of every kind, expenses and low stock, so that every
// card of the board has something to show.
void fillShop(test::DashboardTest& fixture)
{
    const QStringList names{u"Espresso beans 1 kg"_s, u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s,
        u"Oat milk"_s, u"\u062A\u0645\u0631 \u0645\u062C\u062F\u0648\u0644"_s, u"Dark chocolate"_s,
        u"Sparkling water"_s};
    QStringList ids;
    for (int i = 0; i < names.size(); ++i) {
        // The first three products get 0, 1.5 and 3 in stock, all below the threshold of 5 set
        // next, and the others get 40. That gives the low-stock card something to show.
        ids << fixture.addProduct(names[i], std::nullopt, i < 3 ? i * 1.5 : 40).id;
    }
    const QString user = fixture.owner().id;
    const QDateTime now = Clock::current().now();
    // One transaction covers all the rows, so a failing statement leaves no half-filled shop. The
    // products must exist beforehand, because the sale items take their names from them.
    test::await(DatabaseService::instance().transaction([ids, user, now](Connection& c) {
        c.execute(u"UPDATE products SET low_stock_threshold = 5"_s);
        c.execute(u"UPDATE products SET unit = 'kg' WHERE name LIKE 'Espresso%'"_s);
        const QStringList methods{u"cash"_s, u"card"_s, u"cash"_s, u"credit"_s, u"cash"_s, u"other"_s};
        int n = 0;
        // Days 0 to 29 each get sales, then one day a week from day 30 to day 324, which gives
        // recent charts a dense series and long ones a thin one.
        for (int day = 0; day < 330; day += (day < 30 ? 1 : 7)) {
            // This gives 3 to 7 sales: day 0 has 3, day 1 has 5 and day 2 has 7.
            for (int k = 0; k < 3 + (day * 7) % 5; ++k) {
                ++n;
                const QString id = u"g-sale-%1"_s.arg(n);
                const QString at = dateParam(now.addDays(-day).addSecs(600 * (k + 1)));
                // Products, prices and quantities follow from the counters, not from chance, so
                // repeated runs give the same mix. The first sale, n = 1 on day 0, takes the
                // product at index 5, a price of 900 + 350 * 3 = 1950 and a quantity of 2, so its
                // total is 3900.
                const int p = (n * 5 + day) % ids.size();
                const qint64 price = 900 + 350 * ((n * 3) % 7);
                const qint64 qty = 1 + n % 3;
                const qint64 total = price * qty;
                c.execute(u"INSERT INTO sales (id, invoice_no, user_id, status, subtotal, total, created_at, "
                          "updated_at) VALUES (?, ?, ?, 'completed', ?, ?, ?, ?)"_s,
                    {id, id, user, total, total, at, at});
                // The cost is 60 percent of the price in whole units, 1170 for a price of 1950, so
                // each line shows a profit.
                c.execute(
                    u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, unit_price, "
                    "cost_price, line_total, created_at) SELECT ?, ?, id, name, ?, ?, ?, ?, ? FROM products "
                    "WHERE id = ?"_s,
                    {id + u"-l"_s, id, double(qty), price, price * 6 / 10, total, at, ids[p]});
                // A single payment covers the whole total, so payments and sales add up to the
                // same sum. The method cycles with n over six entries, three of them cash.
                c.execute(
                    u"INSERT INTO sale_payments (id, sale_id, method, amount, created_at) VALUES (?, ?, ?, ?, ?)"_s,
                    {id + u"-p"_s, id, methods[n % methods.size()], total, at});
                // Every eleventh sale gets one unit back at its unit price. The quantity sold is
                // at least 1, so the refund never exceeds the sale.
                if (n % 11 == 0) {
                    c.execute(u"INSERT INTO returns (id, return_no, sale_id, user_id, refund_method, "
                              u"subtotal, total, "
                              "created_at) VALUES (?, ?, ?, ?, 'cash', ?, ?, ?)"_s,
                        {id + u"-r"_s, id + u"-r"_s, id, user, price, price, at});
                    c.execute(u"INSERT INTO return_items (id, return_id, sale_item_id, product_id, qty, "
                              u"unit_price, "
                              "line_total, created_at) VALUES (?, ?, ?, ?, 1, ?, ?, ?)"_s,
                        {id + u"-ri"_s, id + u"-r"_s, id + u"-l"_s, ids[p], price, price, at});
                }
            }
        }
        c.execute(
            u"INSERT INTO expense_categories (id, name, created_at, updated_at) VALUES ('g-cat', 'Rent', ?, ?)"_s,
            {dateParam(now), dateParam(now)});
        // The expense is dated a minute before now, so it does not lie in the future for the
        // board.
        c.execute(
            u"INSERT INTO expenses (id, expense_category_id, amount, description, user_id, expense_date, "
            "created_at, updated_at) VALUES ('g-exp', 'g-cat', 4500, 'Rent', ?, ?, ?, ?)"_s,
            {user, dateParam(now.addSecs(-60)), dateParam(now), dateParam(now)});
    }));
}

TEST_P(DashboardGallery, Board)
{
    // The filled shop comes first; its rows are then deleted to give the empty board.
    for (const bool withData : {true, false}) {
        if (withData) {
            fillShop(*this);
        }
        for (const int width : {1280, 900}) {
            window()->resize(width, width > 1000 ? 1800 : 2600);
            // Each picture gets a new controller, so the board reads the database as it is now and
            // not values loaded for an earlier picture.
            DashboardView* page = newDashboardPage();
            show(page);
            // Handling an event can queue further ones, so several rounds are run before the
            // picture.
            for (int i = 0; i < 4; ++i) {
                deliverEvents();
                test::drainEvents();
            }
            QTest::qWait(200); // the charts' growth animation
            save(u"10_board_%1_%2"_s.arg(
                withData ? u"data"_s : u"empty"_s, width > 1000 ? u"wide"_s : u"narrow"_s));
            delete page;
        }
        if (withData) {
            test::await(DatabaseService::instance().run([](Connection& c) {
                // Rows that refer to others go first: return items before returns, payments and
                // items before sales, and products last, so no delete leaves a reference behind.
                // The names are joined into the statement because SQL cannot bind a table name as
                // a parameter.
                for (const char* table : {"return_items", "returns", "sale_payments", "sale_items", "sales",
                         "expenses", "stock_movements", "products"}) {
                    c.execute(u"DELETE FROM "_s + QString::fromLatin1(table));
                }
            }));
        }
    }
}

// Two languages times two brightnesses give four runs of each test.
INSTANTIATE_TEST_SUITE_P(Looks, DashboardGallery,
    ::testing::Combine(
        ::testing::Values("en", "ar"), ::testing::Values(ThemeBrightness::light, ThemeBrightness::dark)));

} // namespace
} // namespace zavod
