#pragma once

#include "core/debouncer.h"
#include "products/product.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QToolButton;

namespace zavod {

class AppDataTable;
class ProductsController;
class ProductsToolbar;

// Opens the product form: for a new product (none) or to edit the given one.
using ProductFormOpener
    = std::function<void(ProductsController* controller, std::optional<Product> product, QWidget* parent)>;

// The catalogue tab: the filters, then the table of the current page with its search, sort,
// paging, empty state and row actions. Rows open the product form on a tap only for those who
// manage products and only while a form is installed (`openForm`).
class ProductsTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 1200;
    enum Column {
        nameColumn,
        barcodeColumn,
        categoryColumn,
        unitColumn,
        costColumn,
        priceColumn,
        stockColumn,
        expiryColumn,
        statusColumn,
        actionsColumn
    };

    // `openForm` may be empty: then nothing offers to create or edit a product.
    ProductsTable(ProductsController& controller, ProductFormOpener openForm, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    ProductsToolbar* toolbar() const { return m_toolbar; }
    // The row action buttons of row `row`, by their tooltip key ("products.rowAction.duplicate"…),
    // or null.
    QToolButton* rowAction(int row, const QString& key) const;

private:
    void scheduleRender();
    void render();
    void renderEmptyState();
    QWidget* actionsCell(const Product& product, bool canManage);
    QWidget* nameCell(const Product& product);

    QPointer<ProductsController> m_controller;
    ProductFormOpener m_openForm;
    ProductsToolbar* m_toolbar;
    AppDataTable* m_table;
    QList<Product> m_shown;
    std::vector<QPropertyNotifier> m_watches;
    std::optional<std::pair<bool, bool>> m_emptyFor;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
