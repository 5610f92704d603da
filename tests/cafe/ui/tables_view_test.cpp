/*
 * Drives the tables page, its floor grid, setup list and dialogs through real clicks and mouse
 * events, and checks what the widgets then show. Tests seed tables and orders first, call
 * showScreen, act on a widget, and let queued work run with drainEvents, settle or waitFor before
 * they read anything back. Reading straight after a click could see the state from before it. Two
 * small helpers turn chips and cards into string lists, so one comparison covers both content and
 * order.
 */
#include "cafe/ui/table_card.h"
#include "cafe/ui/table_choice_dialogs.h"
#include "cafe/ui/table_floor_view.h"
#include "cafe/ui/table_form_dialog.h"
#include "cafe/ui/table_setup_list.h"
#include "cafe/ui/tables_view.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/labeled_field.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/segmented_choice.h"
#include "support/wait_for.h"
#include "tables_ui_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

QStringList chipTexts(const QList<FloorChip*>& chips)
{
    QStringList texts;
    for (const FloorChip* chip : chips) {
        texts << chip->text();
    }
    return texts;
}

// Names come in the order of the grid's cards, so a comparison checks the sorting as well as the
// filtering.
QStringList cardNames(const TableGrid* grid)
{
    QStringList names;
    for (const TableCard* card : grid->cards()) {
        names << card->content().name;
    }
    return names;
}

class TablesViewTest : public test::TablesUiTest { };

TEST_F(TablesViewTest, AnEmptyFloorOffersQuickAddOnlyToThoseWhoManageTables)
{
    TablesView* view = showScreen();
    EXPECT_TRUE(view->tabSwitch()->isVisible());
    // The bodies are compared by pointer: the floor swaps whole widgets, and this one must be the
    // empty state itself.
    EXPECT_EQ(view->floor()->currentBody(), view->floor()->emptyState());
    EXPECT_EQ(view->floor()->emptyState()->title(), u"No tables yet"_s);
    EXPECT_EQ(view->floor()->emptyState()->message(), u"Add your tables to start taking dine-in orders."_s);
    EXPECT_TRUE(view->floor()->quickAddButton()->isVisible());

    view->floor()->quickAddButton()->click();
    ASSERT_TRUE(test::waitFor([this] { return openDialog<QuickAddTablesDialog>() != nullptr; }));
    // The dialog is closed and its events drained before the session changes, so nothing of it
    // stays open over the next page.
    openDialog<QuickAddTablesDialog>()->reject();
    test::drainEvents();

    signInAsCashier();
    // showAgain deletes the page that view pointed to, so the pointer has to be replaced before it
    // is used again.
    view = showAgain();
    EXPECT_FALSE(view->tabSwitch()->isVisible());
    EXPECT_FALSE(view->showsSetup());
    EXPECT_EQ(view->floor()->emptyState()->message(),
        u"No tables have been set up yet. Ask a manager to add them."_s);
    EXPECT_FALSE(view->floor()->quickAddButton()->isVisible());
    // A tab left on the setup list does not show it to somebody who may not manage tables.
    controller().tabIndex = 1;
    test::drainEvents();
    EXPECT_FALSE(view->showsSetup());
}

TEST_F(TablesViewTest, ChipsCountEveryTableAndTheGridShowsThoseThatPassTheFilters)
{
    const CafeTable a1 = addTable(u"A1"_s, u"Hall"_s, 4, 1);
    addTable(u"A2"_s, u"Patio"_s, 4, 2);
    addTable(u"A3"_s, u"Patio"_s, 4, 3);
    // The open order makes A1 occupied, which leaves A2 and A3 available: hence the counts 2, 1, 0
    // and 0 below.
    openOrderOn(a1);
    TablesView* view = showScreen();
    TableFloorView* floor = view->floor();
    EXPECT_EQ(chipTexts(floor->statusChips()),
        (QStringList{
            u"Available · 2"_s, u"Occupied · 1"_s, u"Bill requested · 0"_s, u"Awaiting payment · 0"_s}));
    EXPECT_EQ(chipTexts(floor->areaChips()), (QStringList{u"All areas"_s, u"Hall"_s, u"Patio"_s}));
    EXPECT_TRUE(floor->areaChips().first()->isSelected());

    floor->statusChips().at(0)->click();
    test::drainEvents();
    EXPECT_TRUE(floor->statusChips().at(0)->isSelected());
    EXPECT_EQ(cardNames(floor->grid()), (QStringList{u"A2"_s, u"A3"_s}));
    // Chip 0 is "All areas", so chip 1 is Hall. Hall holds only A1, which is occupied, so together
    // with the Available filter nothing is left to show.
    floor->areaChips().at(1)->click();
    test::drainEvents();
    EXPECT_EQ(floor->currentBody(), floor->noMatchState());
    EXPECT_EQ(floor->noMatchState()->title(), u"No tables match the filters"_s);
    // The count stays at 2 although the grid has no card to show, because chips count tables
    // before the filters apply.
    EXPECT_EQ(chipTexts(floor->statusChips()).at(0), u"Available · 2"_s);

    // A chip tapped again clears its filter; "All areas" clears the area.
    floor->statusChips().at(0)->click();
    floor->areaChips().at(0)->click();
    test::drainEvents();
    EXPECT_EQ(cardNames(floor->grid()), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s}));
    EXPECT_FALSE(floor->statusChips().at(0)->isSelected());
}

TEST_F(TablesViewTest, AReloadUpdatesTheCardsInPlaceAndATickOnlyTheirTimes)
{
    const CafeTable t1 = addTable(u"T1"_s, std::nullopt, 4, 1);
    addTable(u"T2"_s, std::nullopt, 4, 2);
    TablesView* view = showScreen();
    TableGrid* grid = view->floor()->grid();
    // The card pointers are kept so that later comparisons can tell an updated card from one that
    // was built anew.
    const QList<TableCard*> before = grid->cards();
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[0]->fillColour(), activeTheme().scheme.surfaceContainerLowest);

    openOrderOn(t1);
    settle();
    // Equal lists here mean the same widgets in the same order, not just cards with equal content.
    EXPECT_EQ(grid->cards(), before);
    // A copy of the content, so it still holds the old texts when the card changes on the tick.
    const TableCardContent occupied = grid->cardOf(t1.id)->content();
    EXPECT_EQ(occupied.status, TableStatus::occupied);
    EXPECT_FALSE(occupied.total.isEmpty());
    // The colour is polled, as it need not have reached its final value by the time settle
    // returns.
    EXPECT_TRUE(test::waitFor(
        [&] { return grid->cardOf(t1.id)->fillColour() == tableStatusColor(TableStatus::occupied); }));

    // The clock moves on by an hour: the same cards, the same texts but the times.
    const QDateTime later = controller().clock.value().addSecs(3600);
    // Setting the clock value is what stands for a tick; no reload is asked for, so only texts
    // derived from the time may differ.
    controller().clock = later;
    test::drainEvents();
    EXPECT_EQ(grid->cards(), before);
    const TableCardContent ticked = grid->cardOf(t1.id)->content();
    EXPECT_NE(ticked.times.time, occupied.times.time);
    EXPECT_EQ(ticked.name, occupied.name);
    EXPECT_EQ(ticked.total, occupied.total);
    EXPECT_EQ(ticked.menu, occupied.menu);
    EXPECT_EQ(grid->cardOf(t1.id)->toolTip(), ticked.times.tooltip);

    // A table that leaves the floor takes its card with it; the others stay.
    await(tables.deactivate(before[1]->table().table.id));
    settle();
    // before[1] must not be dereferenced from here on, since its card has left the grid. Only the
    // first pointer is still compared.
    EXPECT_EQ(grid->cards(), QList<TableCard*>{before[0]});
}

TEST_F(TablesViewTest, TheCardMenuOffersTheActionsOfItsStatusAndATapOpensTheTable)
{
    const CafeTable t1 = addTable(u"T1"_s, std::nullopt, 4, 1);
    addTable(u"T2"_s, std::nullopt, 4, 2);
    const Order order = openOrderOn(t1);
    // The bill can be requested only once there is an order, whose id comes from openOrderOn. This
    // moves T1 on from occupied, so its menu is that of a table whose bill was asked for.
    await(orders.requestBill(order.id, user()));
    TablesView* view = showScreen();
    TableCard* asked = view->floor()->grid()->cardOf(t1.id);
    // Built with no parent, so the test owns the menu and the unique_ptr frees it.
    std::unique_ptr<QMenu> menu(asked->buildMenu(nullptr));
    QStringList labels;
    for (const QAction* action : menu->actions()) {
        labels << action->text();
    }
    EXPECT_EQ(labels,
        (QStringList{u"Open the order"_s, u"Move to another table"_s, u"Waiter handling the table"_s,
            u"Cancel the order"_s}));
    EXPECT_EQ(menu->defaultAction()->text(), u"Cancel the order"_s);
    EXPECT_EQ(asked->menuButton()->toolTip(), u"Actions"_s);

    QList<TableCardAction> asked_for;
    TableCard* free = view->floor()->grid()->cards().at(1);
    // The card is also the context object, so the connection ends with it.
    QObject::connect(
        free, &TableCard::actionRequested, free, [&asked_for](TableCardAction a) { asked_for.append(a); });
    // A tap is a press followed by a release on the same point. The release carries no held
    // buttons, as Qt reports the state after the button went up.
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(40, 90), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 90), QPointF(), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(free, &press);
    QCoreApplication::sendEvent(free, &release);
    EXPECT_EQ(asked_for, QList<TableCardAction>{TableCardAction::open});
}

TEST_F(TablesViewTest, TheChoiceDialogsReturnAChoiceOrNothing)
{
    const Waiter sam = addWaiter(u"sam"_s, std::nullopt, u"Sam"_s);
    // A "No waiter" row comes before the waiters, so one waiter gives two rows, and with nobody
    // assigned row 0 is the current one.
    AssignWaiterDialog none({sam}, std::nullopt, window());
    EXPECT_EQ(none.list()->count(), 2);
    EXPECT_EQ(none.list()->item(0)->text(), u"No waiter"_s);
    EXPECT_EQ(none.list()->currentRow(), 0);
    EXPECT_EQ(none.list()->item(1)->text(), u"Sam\n@sam"_s);
    none.choose(0);
    // An empty string is a real choice, "No waiter", while nullopt means that nothing was chosen.
    // The comparison fails on nullopt, so it tells the two apart.
    EXPECT_EQ(none.choice(), QString());

    // Sam is already assigned here, so the selection starts on his row, 1, after the "No waiter"
    // row.
    AssignWaiterDialog current({sam}, sam.id, window());
    EXPECT_EQ(current.list()->currentRow(), 1);
    current.open();
    test::drainEvents();
    // A tap outside closes it with nothing.
    ASSERT_NE(current.scrim(), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(current.scrim(), &press);
    ASSERT_TRUE(test::waitFor([&] { return !current.isVisible(); }));
    // Row 1 was current when the dialog closed, yet that does not count as a choice.
    EXPECT_EQ(current.choice(), std::nullopt);

    MoveTableDialog empty({}, window());
    EXPECT_EQ(empty.emptyLabel()->text(), u"No free tables"_s);
    EXPECT_TRUE(empty.list()->isHidden() || empty.list()->count() == 0);
    // This table is never stored: the dialog works from the list it is given and hands back an
    // equal table.
    CafeTable patio;
    patio.name = u"P1"_s;
    patio.area = u"Patio"_s;
    MoveTableDialog tables({patio}, window());
    EXPECT_EQ(tables.list()->item(0)->text(), u"P1\nPatio"_s);
    tables.choose(0);
    EXPECT_EQ(tables.choice(), patio);
}

TEST_F(TablesViewTest, TheSetupListMarksRemovedTablesAndPagesPastFifty)
{
    // One table more than a page holds: 51 tables give a first page of 50 rows and a pager.
    await(tables.createMany(u"T"_s, 51, u"Hall"_s, 2, 1));
    TablesView* view = showScreen();
    view->tabSwitch()->segment(1)->click();
    test::drainEvents();
    ASSERT_TRUE(view->showsSetup());
    TableSetupList* setup = view->setupList();
    ASSERT_EQ(setup->rows().size(), 50);
    EXPECT_TRUE(setup->pagination()->isVisible());
    EXPECT_EQ(setup->rows().first()->detailsLabel()->text(), u"Hall · 2 seats"_s);
    EXPECT_EQ(setup->rows().first()->toggleButton()->toolTip(), u"Remove (keep history)"_s);

    setup->rows().first()->toggleButton()->click();
    settle();
    // Removed tables are left out of the list until they are asked for, so without this the row
    // just removed could not be checked.
    await(controller().setShowInactive(true));
    test::drainEvents();
    // The row is fetched again, since the reload and the changed filter may have replaced the
    // widget used above.
    TableSetupRow* removed = setup->rows().first();
    EXPECT_TRUE(removed->nameLabel()->font().strikeOut());
    EXPECT_EQ(removed->detailsLabel()->text(), u"Hall · 2 seats · Removed"_s);
    EXPECT_EQ(removed->toggleButton()->toolTip(), u"Restore"_s);

    // A search that matches nothing leaves no page to turn to, so the pager hides along with the
    // rows.
    await(controller().setSetupSearch(u"nothing"_s));
    test::drainEvents();
    EXPECT_TRUE(setup->showsEmptyState());
    EXPECT_FALSE(setup->pagination()->isVisible());
}

TEST_F(TablesViewTest, TheTableFormShowsChecksUnderItsFieldsAndStaysOpenAfterARefusal)
{
    addTable(u"T1"_s);
    showScreen();
    // A QPointer, because the form may be deleted once it closes; the pointer then reads as null
    // instead of dangling.
    QPointer<TableFormDialog> form = TableFormDialog::open(&controller(), std::nullopt, window());
    test::drainEvents();
    // Both fields are wrong at once: a name of spaces counts as empty, and 100 is one above the
    // highest seat count. One press must mark both rather than stop at the first.
    form->nameField()->setText(u"   "_s);
    form->seatsField()->setText(u"100"_s);
    form->primaryButton()->click();
    test::drainEvents();
    EXPECT_EQ(form->nameField()->error(), u"Enter a table name."_s);
    EXPECT_EQ(form->seatsField()->error(), u"Seats must be between 0 and 99."_s);
    EXPECT_TRUE(form->isVisible());

    // The name differs from the stored T1 only in case and still clashes. This passes the form's
    // own checks, so the refusal comes from the save and is shown as a notification, not under the
    // field.
    form->nameField()->setText(u"t1"_s);
    form->seatsField()->setText(u"4"_s);
    form->primaryButton()->click();
    // Both conditions matter: the save has to be over and its message has to be out before either
    // is checked.
    ASSERT_TRUE(test::waitFor([&] { return !form->isSaving() && !notifications().isEmpty(); }));
    EXPECT_EQ(shown(NotificationKind::error), QStringList{u"Tables|A table named \"t1\" already exists."_s});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->nameField()->text(), u"t1"_s);

    form->nameField()->setText(u"T2"_s);
    form->primaryButton()->click();
    // The null test comes first, because a deleted form cannot be asked whether it is visible.
    ASSERT_TRUE(test::waitFor([&] { return form.isNull() || !form->isVisible(); }));
    // A successful save shows itself by closing the form; no success notification goes with it.
    EXPECT_TRUE(shown(NotificationKind::success).isEmpty());
}

} // namespace
} // namespace zavod
