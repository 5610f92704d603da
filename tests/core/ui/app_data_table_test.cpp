/*
 * Exercises the data table widget on screen and through its width calculation: empty and loading
 * states, sharing of column widths, columns that drop out, tool tips and the toolbar. Widths are
 * first checked as plain numbers from columnWidthsFor, then against the header that was really
 * laid out. Layout and painting follow from queued events, so tests drain the event loop after
 * resizing or showing before they measure.
 */
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/search_field.h"
#include "support/ui/ui_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        // Returning false lets the event go on to the widget; the counter only watches.
        return false;
    }
};

class AppDataTableTest : public test::UiTest {
protected:
    QList<DataColumn> columns() const
    {
        return {DataColumn(u"Name"_s), DataColumn(u"Stock"_s, ColumnSize::small, true)};
    }
};

TEST_F(AppDataTableTest, EmptyStateIsNeverShownWhileLoading)
{
    AppDataTable table(columns());
    table.resize(600, 400);
    // A child counts as visible only once its window is shown, so the table has to appear before
    // any visibility check.
    table.show();
    ShowCounter counter;
    // Installed after the first show, so the count starts at zero for the loading phase.
    table.emptyStateView()->installEventFilter(&counter);
    ASSERT_TRUE(table.emptyStateView()->isVisible());

    table.setLoading(true);
    EXPECT_FALSE(table.emptyStateView()->isVisible());
    EXPECT_TRUE(table.loadingOverlay()->veil()->isVisible());
    // Setting no rows is the moment the empty state could flash up during loading. The counter
    // would catch even a brief appearance that a visibility check afterwards misses.
    table.setRows({});
    test::drainEvents();
    EXPECT_EQ(counter.shows, 0);
    EXPECT_FALSE(table.emptyStateView()->isVisible());

    table.setLoading(false);
    EXPECT_TRUE(table.emptyStateView()->isVisible());
    // Exactly one show: ending the load brings the empty state up once, without flicker.
    EXPECT_EQ(counter.shows, 1);

    const QList<int> items{7};
    table.setItems(items, [](int i) { return DataRow{DataCell(u"Tea"_s), DataCell(QString::number(i))}; });
    EXPECT_FALSE(table.emptyStateView()->isVisible());
    EXPECT_EQ(table.cellText(0, 1), u"7"_s);
}

TEST_F(AppDataTableTest, AFixedColumnKeepsItsWidthAndTheOthersShareTheRest)
{
    QList<DataColumn> withActions{DataColumn(u"Name"_s, ColumnSize::large),
        DataColumn(u"Role"_s, ColumnSize::small), DataColumn(QString(), ColumnSize::small)};
    // A fixed width takes the column out of the sharing; its size class no longer matters.
    withActions[2].fixedWidth = 56;
    withActions[0].minimumWidth = 120;
    withActions[1].minimumWidth = 80;
    AppDataTable table(withActions);
    table.setMinimumTableWidth(900);

    struct Case {
        int available;
        QList<int> expected;
    };
    // At 1000 the first column gets int(605.77) = 605 and the second the remaining 339. At 700 the
    // first gives up int(130.7) = 130 of the missing 200 and the second 70, leaving 411, 233 and
    // 56, which add up to 700 again.
    const Case cases[] = {
        // Wider than designed: 1000 - 56 = 944 shared as 1.2 : 0.67, the last flexible column
        // taking what rounding leaves.
        {1000, {int(944 * 1.2 / 1.87), 944 - int(944 * 1.2 / 1.87), 56}},
        // At the designed width, the same shares of 844.
        {900, {541, 303, 56}},
        // Narrower: the 200 missing come from the room above each column's narrowest (421 : 223).
        {700, {541 - int(200 * 421 / 644), 303 - (200 - int(200 * 421 / 644)), 56}},
        // Down to the narrowest widths; below them the table scrolls sideways.
        {256, {120, 80, 56}},
        {200, {120, 80, 56}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.columnWidthsFor(c.available), c.expected) << c.available;
    }

    // Laid out on screen, the columns fill the viewport exactly: no sideways scrolling.
    table.resize(700, 300);
    table.show();
    test::drainEvents();
    QHeaderView* header = table.tableView()->horizontalHeader();
    const int viewport = table.tableView()->viewport()->width();
    EXPECT_EQ(header->sectionSize(2), 56);
    // Compared with the real viewport, not the table's 700 pixels; one pixel too many would bring
    // up the scroll bar.
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), viewport);
    EXPECT_EQ(table.tableView()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(AppDataTableTest, AColumnThatGivesWayIsLeftOutInANarrowTableAndItsRoomGoesToTheOthers)
{
    // This local list hides the fixture's columns() function.
    QList<DataColumn> columns{DataColumn(u"Invoice"_s), DataColumn(u"Cashier"_s), DataColumn(u"Total"_s)};
    columns[0].minimumWidth = 150;
    columns[1].minimumWidth = 150;
    columns[2].minimumWidth = 100;
    // The limit is exclusive: at 600 the column still shows, at 599 it is gone and its width is
    // reported as 0.
    columns[1].hideBelow = 600;
    AppDataTable table(columns);
    table.setMinimumTableWidth(600);
    struct Case {
        int available;
        QList<int> expected;
    };
    // With the middle column out, the others start at 300 each, with 150 and 200 pixels above
    // their narrowest. At an available 300, the first gives up int(300 * 150 / 350) = 128 and
    // keeps 172, and the last keeps 128.
    const Case cases[] = {
        {600, {200, 200, 200}},
        // Left out: the two others share the designed width, less the pixel that is missing.
        {599, {300, 0, 299}},
        {300, {172, 0, 128}},
        // Below the narrowest of the columns still shown the table scrolls sideways.
        {200, {150, 0, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.columnWidthsFor(c.available), c.expected) << c.available;
    }

    table.setRows({DataRow{u"INV-1"_s, u"Sam"_s, u"$1.00"_s}});
    table.resize(420, 300);
    table.show();
    test::drainEvents();
    EXPECT_FALSE(table.isColumnShown(1));
    EXPECT_TRUE(table.tableView()->isColumnHidden(1));
    EXPECT_TRUE(table.isColumnShown(0));
    EXPECT_EQ(table.tableView()->horizontalScrollBar()->maximum(), 0);
    // Widening must bring the column back, so hiding depends on the current width and is not
    // permanent.
    table.resize(900, 300);
    test::drainEvents();
    EXPECT_TRUE(table.isColumnShown(1));
    EXPECT_FALSE(table.tableView()->isColumnHidden(1));
}

TEST_F(AppDataTableTest, ColumnsAreNoNarrowerThanTheirHeadingAndCellWidgets)
{
    AppDataTable table({DataColumn(u"Name"_s), DataColumn(u"A rather long heading"_s, ColumnSize::small),
        DataColumn(u"Badge"_s, ColumnSize::small)});
    const int headingFloor = table.columnFloor(1);
    EXPECT_GT(headingFloor, table.columnFloor(0));
    // However short the heading, a column does not go below 48 pixels.
    EXPECT_GE(table.columnFloor(0), 48);

    const QList<int> items{1};
    table.setItems(items, [](int) {
        return DataRow{DataCell(u"A long product name that will not fit in a narrow column at all"_s),
            DataCell(u"x"_s), DataCell::ofWidget([] {
                auto* badge = new QLabel(u"A wide badge that cannot be cut"_s);
                // The minimum width tells the layout that this widget cannot be squeezed, unlike
                // text, which can be cut short.
                badge->setMinimumWidth(badge->sizeHint().width());
                return badge;
            })};
    });
    // Read after the rows are set, since the cell widgets take part in it. It must exceed the bare
    // label's width, which leaves room for spacing around the widget.
    const int badgeFloor = table.columnFloor(2);
    EXPECT_GT(badgeFloor, QLabel(u"A wide badge that cannot be cut"_s).sizeHint().width());
    const QList<int> narrow = table.columnWidthsFor(200);
    EXPECT_EQ(narrow[1], headingFloor);
    EXPECT_EQ(narrow[2], badgeFloor);
}

TEST_F(AppDataTableTest, ALongTextIsCutShortWithTheWholeTextAsToolTip)
{
    AppDataTable table(columns());
    const QString longName = u"Organic green tea with jasmine flowers, large tin of 500 grams"_s;
    const QList<QString> items{longName, u"Tea"_s};
    table.setItems(items, [](const QString& name) { return DataRow{DataCell(name), DataCell(u"3"_s)}; });
    table.resize(360, 300);
    table.show();
    test::drainEvents();
    QTableView* view = table.tableView();
    struct Case {
        int row;
        bool tip;
    };
    // The text that fits first: a tool tip, once shown, takes a moment to fade.
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        const QRect cell = view->visualRect(view->model()->index(c.row, 0));
        // Stands in for a resting mouse. Item views answer tool tips through their viewport, so
        // the event goes there, with the position in viewport coordinates.
        QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view->viewport(), &help);
        test::drainEvents();
        EXPECT_EQ(QToolTip::isVisible(), c.tip) << c.row;
        if (c.tip) {
            EXPECT_EQ(QToolTip::text(), longName);
        }
        // The tool tip is shared by the whole application, so it is cleared before the next case
        // and the next test.
        QToolTip::hideText();
        test::drainEvents();
    }
}

TEST_F(AppDataTableTest, ToolbarOnlyWithSearchOrFilters)
{
    AppDataTable plain(columns());
    AppDataTable searching(columns());
    searching.enableSearch(std::nullopt, u"tea"_s);
    AppDataTable filtering(columns());
    filtering.addFilter(new QComboBox);
    // All three are shown first; otherwise the toolbars would count as hidden whatever their
    // content.
    for (AppDataTable* table : {&plain, &searching, &filtering}) {
        table->show();
    }
    EXPECT_FALSE(plain.toolbar()->isVisible());
    EXPECT_TRUE(searching.toolbar()->isVisible());
    EXPECT_EQ(searching.searchField()->text(), u"tea"_s);
    EXPECT_EQ(searching.searchField()->placeholderText(), u"Search..."_s);
    EXPECT_TRUE(filtering.toolbar()->isVisible());
    // The search field exists only after enableSearch, so callers must expect null even when the
    // toolbar is showing.
    EXPECT_EQ(filtering.searchField(), nullptr);
}

} // namespace
} // namespace zavod
