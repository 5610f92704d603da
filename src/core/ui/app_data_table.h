#pragma once

#include <QColor>
#include <QList>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QTableView;

namespace zavod {

class DataTableModel;
class EmptyStateView;
class LoadingOverlay;
class PaginationBar;
class SearchField;

// Share of the table's width a column gets: small 0.67, medium 1, large 1.2.
enum class ColumnSize { small, medium, large };

struct DataColumn {
    DataColumn(QString columnLabel, ColumnSize columnSize = ColumnSize::medium, bool isNumeric = false,
        std::function<void()> sortAction = {})
        : label(std::move(columnLabel))
        , size(columnSize)
        , numeric(isNumeric)
        , onSort(std::move(sortAction))
    {
    }

    QString label;
    ColumnSize size;
    bool numeric; // end-aligned
    std::function<void()> onSort; // run when the header is clicked; none: not sortable
    // A width in pixels that the column keeps (a row's action button); the others share the rest.
    std::optional<int> fixedWidth;
    // The narrowest the column may get before the table scrolls sideways; by default what its
    // heading and its cell widgets need (texts are cut short with an ellipsis instead).
    std::optional<int> minimumWidth;
    // A column the screen can do without in a small window: it is left out while the table's
    // viewport is narrower than this many pixels, and its room goes to the others.
    std::optional<int> hideBelow;
};

// One cell: a text, or a widget built for the cell (badges, row action buttons).
struct DataCell {
    DataCell() = default;
    // Implicit, so that a row of plain texts reads as a list of strings.
    DataCell(QString cellText)
        : text(std::move(cellText))
    {
    }
    static DataCell ofWidget(std::function<QWidget*()> factory)
    {
        DataCell cell;
        cell.widget = std::move(factory);
        return cell;
    }

    QString text;
    std::function<QWidget*()> widget;
    std::optional<QColor> color;
    bool bold = false;
};

using DataRow = QList<DataCell>;

// A back-office list panel over one page of a server-side paged list: an optional toolbar with
// a search field and filters, the table with a fixed header, the empty state or the loading
// overlay, and the pagination bar. It keeps no data of its own between renders: the screen's
// controller owns page, total, search text, rows and the loading flag and sets them here.
class AppDataTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit AppDataTable(QList<DataColumn> columns, QWidget* parent = nullptr);
    ~AppDataTable() override;

    // Builds every row with `rowBuilder` (called once per item, in order).
    template <typename T, typename Builder> void setItems(const QList<T>& items, Builder&& rowBuilder)
    {
        QList<DataRow> rows;
        rows.reserve(items.size());
        for (const T& item : items) {
            rows.append(rowBuilder(item));
        }
        setRows(std::move(rows));
    }
    void setRows(QList<DataRow> rows);
    void setPage(int page, int total);
    // The row drawn as selected (the item open beside the list), or none. Kept across `setRows`
    // by index: set it again after new rows.
    void setSelectedRow(std::optional<int> row);
    std::optional<int> selectedRow() const;
    void setLoading(bool loading);
    // Shows `loading` now and whenever it changes; the table follows it while the returned
    // notifier lives (a screen keeps it with its other watches).
    [[nodiscard]] QPropertyNotifier followLoading(QProperty<bool>& loading);
    // Shows the search field in the toolbar; it starts with `initialText` and reports through
    // `searchChanged`. The caller may write into `searchField()` afterwards.
    void enableSearch(std::optional<QString> hint = std::nullopt, const QString& initialText = {});
    // Adds a filter control at the end of the toolbar (the table takes ownership).
    void addFilter(QWidget* filter);
    void setSortIndicator(std::optional<int> column, bool ascending);
    // `action` (usually an AppButton) is owned by the table.
    void setEmptyState(const QString& title, const QString& message = {}, QWidget* action = nullptr);
    // The width the columns' shares are designed for. In a narrower space the columns first give
    // up room down to their narrowest (texts cut short with an ellipsis, the whole text in a tool
    // tip), so that every column, the row actions included, stays on screen; only below the sum of
    // the narrowest widths does the table scroll sideways.
    void setMinimumTableWidth(int width);
    // The narrowest width of `column` at the current rows (see `DataColumn::minimumWidth`).
    int columnFloor(int column) const;
    // The widths the columns get in a viewport `available` pixels wide; 0 for a column left out
    // there (see `DataColumn::hideBelow`).
    QList<int> columnWidthsFor(int available) const;
    // Whether `column` is left out at the current width.
    bool isColumnShown(int column) const;

    int rowCount() const;
    QString cellText(int row, int column) const;
    QTableView* tableView() const { return m_table; }
    SearchField* searchField() const { return m_search; }
    QWidget* toolbar() const { return m_toolbar; }
    EmptyStateView* emptyStateView() const { return m_empty; }
    LoadingOverlay* loadingOverlay() const { return m_overlay; }
    PaginationBar* paginationBar() const { return m_pagination; }

Q_SIGNALS:
    void pageRequested(int page);
    void searchChanged(const QString& text);
    void rowClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutColumns();
    void placeEmptyState();
    void updateEmptyState();
    void updateToolbar();

    QList<DataColumn> m_columns;
    DataTableModel* m_model;
    QTableView* m_table;
    LoadingOverlay* m_overlay;
    EmptyStateView* m_empty;
    PaginationBar* m_pagination;
    QWidget* m_toolbar;
    QHBoxLayout* m_toolbarRow;
    SearchField* m_search = nullptr;
    int m_filterCount = 0;
    int m_minimumWidth = 0;
    int m_page = 1;
    int m_total = 0;
    bool m_loading = false;
    std::optional<int> m_sortColumn;
    bool m_sortAscending = true;
};

} // namespace zavod
