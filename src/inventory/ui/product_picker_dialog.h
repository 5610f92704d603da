#pragma once

#include "core/ui/app_dialog.h"
#include "inventory/stock_item.h"

#include <QList>
#include <QPointer>
#include <QProperty>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class InventoryController;
class SearchField;
class StockItemSearch;

// Chooses one stock item: a search over the active items by name or barcode with the results
// listed under it; tapping a row closes the dialog with that item. The close button, Escape and a
// click outside close it without a choice.
class ProductPickerDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kSide = 560;

    // Searches `initialSearch` at once (the empty text lists every item).
    ProductPickerDialog(
        QPointer<InventoryController> controller, const QString& initialSearch, QWidget* parent);
    ~ProductPickerDialog() override;

    std::optional<StockItem> chosen() const { return m_chosen; }
    void choose(const StockItem& item);

    SearchField* searchField() const { return m_field; }
    StockItemSearch* search() const { return m_search; }
    // The rows shown: each row's name and the line under it.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QWidget* row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    QString rowText(int index) const;
    bool showsNoResults() const;
    bool showsLoading() const;

    // Closing drops a search still waiting for the quiet time.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();

    QPointer<InventoryController> m_controller;
    StockItemSearch* m_search;
    SearchField* m_field;
    QStackedWidget* m_results;
    QLabel* m_noResults;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    std::vector<QWidget*> m_rows;
    std::vector<QPropertyNotifier> m_watches;
    std::optional<StockItem> m_chosen;
};

// Opens the picker over `parent`'s window with the scanner paused and gives the chosen item, or
// none when it was closed without a choice.
QCoro::Task<std::optional<StockItem>> pickStockItem(
    QPointer<InventoryController> controller, QWidget* parent, QString initialSearch = {});

} // namespace zavod
