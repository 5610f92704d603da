#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/search_field.h"
#include "support/ui/ui_fixture.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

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
    table.show();
    ShowCounter counter;
    table.emptyStateView()->installEventFilter(&counter);
    ASSERT_TRUE(table.emptyStateView()->isVisible());

    table.setLoading(true);
    EXPECT_FALSE(table.emptyStateView()->isVisible());
    EXPECT_TRUE(table.loadingOverlay()->veil()->isVisible());
    table.setRows({});
    test::drainEvents();
    EXPECT_EQ(counter.shows, 0);
    EXPECT_FALSE(table.emptyStateView()->isVisible());

    table.setLoading(false);
    EXPECT_TRUE(table.emptyStateView()->isVisible());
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
    withActions[2].fixedWidth = 56;
    AppDataTable table(withActions);
    table.setMinimumTableWidth(900);
    table.resize(700, 300);
    table.show();
    test::drainEvents();
    QHeaderView* header = table.tableView()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(2), 56);
    // 900 - 56 = 844 shared as 1.2 : 0.67, the last flexible column taking what rounding leaves.
    EXPECT_EQ(header->sectionSize(0), int(844 * 1.2 / 1.87));
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), 844);
}

TEST_F(AppDataTableTest, ToolbarOnlyWithSearchOrFilters)
{
    AppDataTable plain(columns());
    AppDataTable searching(columns());
    searching.enableSearch(std::nullopt, u"tea"_s);
    AppDataTable filtering(columns());
    filtering.addFilter(new QComboBox);
    for (AppDataTable* table : {&plain, &searching, &filtering}) {
        table->show();
    }
    EXPECT_FALSE(plain.toolbar()->isVisible());
    EXPECT_TRUE(searching.toolbar()->isVisible());
    EXPECT_EQ(searching.searchField()->text(), u"tea"_s);
    EXPECT_EQ(searching.searchField()->placeholderText(), u"Search..."_s);
    EXPECT_TRUE(filtering.toolbar()->isVisible());
    EXPECT_EQ(filtering.searchField(), nullptr);
}

} // namespace
} // namespace zavod
