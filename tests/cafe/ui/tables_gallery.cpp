/*
 * Walks the tables screen from an empty floor to the setup list and its dialogs and saves a
 * picture at each stop, numbered in that order. Screens keeps one view and one controller
 * throughout, so the tables and orders made early are what the later dialogs and filters show. A
 * dialog is started without waiting for its answer, photographed, and then rejected, because the
 * test itself is what closes it. The second test signs in another user for its empty floor. With
 * 14 pictures per look, a full run writes 56.
 */
#include "cafe/ui/table_card.h"
#include "cafe/ui/table_choice_dialogs.h"
#include "cafe/ui/table_floor_view.h"
#include "cafe/ui/table_form_dialog.h"
#include "cafe/ui/tables_view.h"
#include "core/async.h"
#include "core/ui/segmented_choice.h"
#include "support/wait_for.h"
#include "tables_ui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

// Pictures of the tables screen and its dialogs for a person to look at, written to the folder in
// ZAVOD_SHOTS (or /tmp/zavod_tables), in both languages and both themes. A program of its own,
// built with the suites but not run by CTest: build/dev/tests/cafe/ui/tables_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

QString folder()
{
    const QString chosen = qEnvironmentVariable("ZAVOD_SHOTS");
    return chosen.isEmpty() ? u"/tmp/zavod_tables"_s : chosen;
}

struct Look {
    const char* language;
    ThemeBrightness brightness;
};

class TablesGallery : public test::TablesUiTest, public ::testing::WithParamInterface<Look> {
public:
    void SetUp() override
    {
        TablesUiTest::SetUp();
        QDir().mkpath(folder());
        test::useLook(GetParam().brightness, language());
    }

    QString language() const { return QString::fromLatin1(GetParam().language); }
    QString look() const
    {
        return language() + (GetParam().brightness == ThemeBrightness::dark ? u"_dark"_s : u"_light"_s);
    }

    // `tipOver` is a switch: a non-null widget turns the tooltip drawing on, and the widget itself
    // is not used.
    void save(const QString& name, QWidget* tipOver = nullptr)
    {
        // The cards' colours ease over 200 ms.
        QElapsedTimer settling;
        settling.start();
        // Events are pumped for longer than the easing lasts; a plain sleep would stop the
        // animation, which needs the event loop.
        while (settling.elapsed() < 260) {
            test::drainEvents();
        }
        QPixmap shot = grabWithDialogs();
        if (tipOver) {
            // The tooltip is a window of the application, not of the test window.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->inherits("QTipLabel") && top->isVisible()) {
                    QPainter painter(&shot);
                    // Global positions are subtracted to place the tip in the picture: a tip at
                    // (340, 220) over a window at (100, 100) is drawn at (240, 120).
                    painter.drawPixmap(
                        top->mapToGlobal(QPoint(0, 0)) - window()->mapToGlobal(QPoint(0, 0)), top->grab());
                }
            }
        }
        const QString path = folder() + u'/' + name + u'_' + look() + u".png"_s;
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
    }

    template <typename T> void closeDialog()
    {
        if (T* dialog = openDialog<T>()) {
            dialog->reject();
        }
        test::drainEvents();
    }
};

TEST_P(TablesGallery, Screens)
{
    TablesView* view = showScreen();
    save(u"01_empty_floor_manager"_s);

    QList<CafeTable> t;
    const QStringList areas{u"Hall"_s, u"Hall"_s, u"Hall"_s, u"Terrace"_s, u"Terrace"_s, u"Garden"_s};
    // Areas repeat every six tables: T1 to T3 are in the Hall, T4 and T5 on the Terrace, T6 in the
    // Garden, and T7 starts again. Indexes into the list are one lower than the names, so t[3] is
    // T4, and the booth is t[14].
    for (int i = 0; i < 14; ++i) {
        t.append(addTable(u"T%1"_s.arg(i + 1), areas.value(i % 6), 2 + i % 5, i + 1));
    }
    t.append(addTable(u"Window booth"_s, u"Hall"_s, 6, 20));
    const Waiter sam = addWaiter(u"sam"_s, std::nullopt, u"Sam Youssef"_s);
    const Waiter lina = addWaiter(u"lina"_s, std::nullopt, u"Lina Haddad"_s);
    const Order o1 = await(
        orders.openTableOrder(user(), t[0].id, {line(cola, 2), line(tea, 1)}, sam.id, std::nullopt, 3));
    openOrderOn(t[2], 4);
    const Order asked = openOrderOn(t[4], 2);
    await(orders.requestBill(asked.id, user()));
    const Order billed = openOrderOn(t[7], 1);
    // A bill is requested before it is marked printed; the order before this one stops at the
    // request, so the floor shows both states.
    await(orders.requestBill(billed.id, user()));
    await(orders.markBillPrinted(billed.id, user()));
    openOrderOn(t[14], 6);
    settle();
    // An hour and a quarter later, so that the cards show times worth reading.
    controller().clock = controller().clock.value().addSecs(75 * 60);
    save(u"02_floor"_s);

    TableCard* card = view->floor()->grid()->cardOf(t[0].id);
    QToolTip::showText(card->mapToGlobal(QPoint(40, 120)), card->toolTip(), card);
    save(u"03_card_tooltip"_s, card);
    QToolTip::hideText();
    QMenu* menu = card->buildMenu(card);
    menu->popup(card->menuButton()->mapToGlobal(QPoint(0, card->menuButton()->height())));
    save(u"04_card_menu"_s);
    menu->close();
    delete menu;

    view->floor()->statusChips().at(1)->click();
    view->floor()->areaChips().at(2)->click();
    test::drainEvents();
    save(u"05_filtered"_s);
    view->floor()->areaChips().at(3)->click();
    test::drainEvents();
    save(u"06_no_match"_s);
    view->floor()->statusChips().at(1)->click();
    view->floor()->areaChips().at(0)->click();

    // The move action waits for the dialog's answer, so awaiting it here would never reach the
    // lines that close the dialog.
    runDetached(u"gallery.move"_s,
        controller().onCardAction(controller().floorTables.value().at(0), TableCardAction::move));
    test::drainEvents();
    save(u"07_move_dialog"_s);
    closeDialog<MoveTableDialog>();
    // The task has already started and is kept without being awaited; it ends when the dialog is
    // rejected.
    QCoro::Task<std::optional<QString>> waiterChoice = chooseWaiter({sam, lina}, o1.waiterId, window());
    test::drainEvents();
    save(u"08_waiter_dialog"_s);
    closeDialog<AssignWaiterDialog>();
    QCoro::Task<std::optional<CafeTable>> tableChoice = chooseFreeTable({}, window());
    test::drainEvents();
    save(u"09_no_free_tables"_s);
    closeDialog<MoveTableDialog>();

    await(tables.createMany(u"A"_s, 50, u"Terrace"_s, 4, 1));
    // Neither of these two tables has an open order. Inactive tables are listed only on request,
    // which is why the flag is set next.
    await(tables.deactivate(t[3].id));
    await(tables.deactivate(t[5].id));
    controller().showInactive = true;
    settle();
    view->tabSwitch()->segment(1)->click();
    test::drainEvents();
    save(u"10_setup_list"_s);

    TableFormDialog::open(&controller(), std::nullopt, view);
    test::drainEvents();
    save(u"11_table_form_new"_s);
    closeDialog<TableFormDialog>();
    TableFormDialog::open(&controller(), t[0], view);
    test::drainEvents();
    save(u"12_table_form_edit"_s);
    closeDialog<TableFormDialog>();
    view->openQuickAdd();
    test::drainEvents();
    save(u"13_quick_add"_s);
    closeDialog<QuickAddTablesDialog>();
}

TEST_P(TablesGallery, EmptyFloorWithoutManageTables)
{
    // Signed in before the screen is built, so that the view starts with the cashier's rights.
    signInAsCashier();
    showScreen();
    save(u"14_empty_floor_cashier"_s);
}

INSTANTIATE_TEST_SUITE_P(Looks, TablesGallery,
    ::testing::Values(Look{"en", ThemeBrightness::light}, Look{"ar", ThemeBrightness::light},
        Look{"en", ThemeBrightness::dark}, Look{"ar", ThemeBrightness::dark}));

} // namespace
} // namespace zavod
