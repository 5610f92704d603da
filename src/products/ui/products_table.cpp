/*
 * Draws the catalogue page from the controller's properties and turns what the user does into
 * controller calls. Searching, sorting and paging start detached coroutines whose results are not
 * read here; when the watched properties change, a deferred render() rebuilds the rows, the
 * paging, the sort arrow and the empty state. Editing and creating go through the installed form
 * opener, while duplicating awaits the controller first and then opens the form on the copy. The
 * controller is held by QPointer and tested before use, because callbacks can run after it has
 * gone.
 */
#include "products/ui/products_table.h"

#include "core/async.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/product_thumbnail.h"
#include "core/ui/scanner_key_filter.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "products/product_image_service.h"
#include "products/product_units.h"
#include "products/products_controller.h"
#include "products/stock_adjustment.h"
#include "products/ui/product_cells.h"
#include "products/ui/product_expiry_cell.h"
#include "products/ui/products_toolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kThumbnailSize = 40;
constexpr int kThumbnailRadius = 8;
constexpr int kCostWidth = 96;
constexpr int kPriceWidth = 100;
constexpr int kStockWidth = 132;
constexpr int kExpiryWidth = 132;
constexpr int kStatusWidth = 96;
constexpr int kActionsWidth = 200;
// The two limits hide columns in steps: at a width of 1100 the barcode and the unit are hidden but
// the cost still shows, and at 900 all three are hidden.
constexpr int kFullListWidth = 1150;
constexpr int kCostShownFrom = 1000;

// Takes its arguments by value because the coroutine outlives the click that started it;
// references would dangle once it suspends.
QCoro::Task<> openCopy(QPointer<ProductsController> controller, Product source, ProductFormOpener openForm,
    QPointer<QWidget> parent)
{
    if (!controller) {
        co_return;
    }
    const std::optional<Product> copy = co_await controller->catalogue().duplicateProduct(std::move(source));
    // The controller or the table may have been destroyed during the wait, so both are tested
    // again. With no form installed the duplicate is still requested above, but nothing opens.
    if (copy && openForm && controller && parent) {
        openForm(controller, copy, parent);
    }
}

} // namespace

ProductsTable::ProductsTable(ProductsController& controller, ProductFormOpener openForm, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_openForm(std::move(openForm))
{
    // Builds the header callback for one sort key. The key is captured by value, since the
    // returned function is called long after this constructor has ended.
    auto sortBy = [this](ProductSort key) {
        return [this, key] {
            if (m_controller) {
                runDetached(u"CatalogueController.toggleSort"_s, m_controller->catalogue().toggleSort(key));
            }
        };
    };
    // The entries must stand in the order of the Column enum: the widths, the hiding limits, the
    // sort arrow and rowAction() address columns through it, and render() appends its cells in the
    // same order.
    QList<DataColumn> columns{
        {trKey(u"products.column.name"_s), ColumnSize::large, false, sortBy(ProductSort::name)},
        {trKey(u"products.column.barcode"_s), ColumnSize::medium},
        {trKey(u"products.column.category"_s), ColumnSize::medium},
        {trKey(u"products.column.unit"_s), ColumnSize::small},
        {trKey(u"products.column.cost"_s), ColumnSize::small, true},
        {trKey(u"products.column.price"_s), ColumnSize::small, true, sortBy(ProductSort::salePrice)},
        {trKey(u"products.column.stock"_s), ColumnSize::small, false, sortBy(ProductSort::stockQty)},
        {trKey(u"expiry.column"_s), ColumnSize::small, false, sortBy(ProductSort::expiryDate)},
        {trKey(u"products.column.status"_s), ColumnSize::small},
        {trKey(u"products.column.actions"_s), ColumnSize::small},
    };
    columns[costColumn].fixedWidth = kCostWidth;
    columns[priceColumn].fixedWidth = kPriceWidth;
    columns[stockColumn].fixedWidth = kStockWidth;
    columns[expiryColumn].fixedWidth = kExpiryWidth;
    columns[statusColumn].fixedWidth = kStatusWidth;
    columns[actionsColumn].fixedWidth = kActionsWidth;
    // In the smallest window the name and the selling columns keep their room: the barcode,
    // the unit and the cost are read in the product's form.
    columns[barcodeColumn].hideBelow = kFullListWidth;
    columns[unitColumn].hideBelow = kFullListWidth;
    columns[costColumn].hideBelow = kCostShownFrom;

    m_toolbar = new ProductsToolbar(controller);
    m_table = new AppDataTable(std::move(columns));
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // The field starts with the controller's current search text, so a table built while a search
    // is in force shows what it is filtered by.
    m_table->enableSearch(trKey(u"products.search.hint"_s), controller.catalogue().search.value());
    // A scanned code looks the product up here, as it does at the till.
    ScannerKeyFilter::markScanField(m_table->searchField());
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    column->addWidget(divider);
    column->addWidget(m_table, 1);

    // The new rows do not come back through this call: they arrive as a change of the watched
    // properties, which leads to render().
    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"CatalogueController.setSearch"_s, m_controller->catalogue().setSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"CatalogueController.loadProducts"_s, m_controller->catalogue().loadProducts(page));
        }
    });
    // The row number is looked up in m_shown, the list last given to the table, and not in the
    // controller's products: those may already have changed while the render is still pending, and
    // the click would then open another product.
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        if (m_controller && m_openForm && m_controller->canManageProducts.value() && row >= 0
            && row < m_shown.size()) {
            m_openForm(m_controller, m_shown[row], this);
        }
    });
    connect(
        &controller.catalogue(), &CatalogueController::searchFieldWritten, this, [this](const QString& code) {
            // The cursor goes to the end with nothing selected, so further typing extends the code
            // instead of replacing it.
            if (SearchField* field = m_table->searchField()) {
                field->setText(code);
                field->deselect();
                field->setCursorPosition(int(code.size()));
            }
        });
    // These are the properties render() and its cells depend on. A new one that affects a row must
    // be added here, or the table keeps its old content until something else changes. The
    // permission is among them because it decides the state of the action buttons, and the search
    // text because it decides the empty message.
    m_watches = onAnyChange(
        {&controller.catalogue().products, &controller.catalogue().total, &controller.catalogue().page,
            &controller.catalogue().variantsByProduct, &controller.categories().categories,
            &controller.catalogue().expiryWindowDays, &controller.catalogue().sort,
            &controller.catalogue().ascending, &controller.catalogue().search, &controller.canManageProducts},
        [this] { scheduleRender(); });
    // A QPropertyNotifier stops watching when it is destroyed, so this one is kept with the others
    // for the life of the table.
    m_watches.push_back(m_table->followLoading(controller.catalogue().busy));
    // The watches report later changes only; the values the controller already holds need this
    // first pass.
    render();
}

void ProductsTable::scheduleRender()
{
    // The zero-delay debouncer lets a load that writes the products, the total and the page in one
    // go end in one rebuild instead of three.
    m_render.run([this] { render(); });
}

QWidget* ProductsTable::nameCell(const Product& product)
{
    const AppTheme& theme = activeTheme();
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* thumbnail = new ProductThumbnail(kThumbnailSize, kThumbnailRadius);
    // The image service is optional: without it the thumbnail is given no file. A path that does
    // not resolve is passed on as an empty string.
    if (const ProductImageService* images = services().find<ProductImageService>()) {
        thumbnail->setImageFile(images->resolveFile(product.imagePath).value_or(QString()));
    }
    row->addWidget(thumbnail);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* name = new AutoDirectionText(product.name);
    name->setFont(theme.font(theme.dataTable.cellTextSize, QFont::Medium));
    // One elided line keeps a long name from making its row taller than the others.
    name->setMaxLines(1);
    name->setElide(true);
    texts->addWidget(name);
    if (product.hasVariants) {
        // Aligned, so that the chip's own width does not cap the column of texts and cut the name.
        texts->addWidget(new ProductNameCell(m_controller, product), 0, Qt::AlignLeading);
    }
    row->addLayout(texts, 1);
    return cell;
}

// Builds the buttons for one row from the permission at the time of rendering. Stock adjustment is
// offered whatever canManage says; the other buttons receive it. A change of the permission
// reaches them through a new render, which builds the cell again.
QWidget* ProductsTable::actionsCell(const Product& product, bool canManage)
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The handlers that capture this copy do nothing if the controller has been destroyed before
    // the click.
    QPointer<ProductsController> controller = m_controller;
    if (m_openForm) {
        QToolButton* edit = makeRowActionButton(IconGlyph::edit, u"products.rowAction.edit"_s, canManage);
        // The product is captured by value, so the form gets the row as it was drawn even after
        // m_shown has been replaced.
        connect(edit, &QToolButton::clicked, this, [this, product] {
            if (m_controller && m_openForm) {
                m_openForm(m_controller, product, this);
            }
        });
        row->addWidget(edit);
    }
    QToolButton* duplicate
        = makeRowActionButton(IconGlyph::copy, u"products.rowAction.duplicate"_s, canManage);
    // The table is passed as a QPointer: if it is closed while the copy is being made, the
    // duplication still runs on and just the form is left out.
    connect(duplicate, &QToolButton::clicked, this, [this, controller, product] {
        runDetached(u"ProductsController.duplicateProduct"_s,
            openCopy(controller, product, m_openForm, QPointer<QWidget>(this)));
    });
    row->addWidget(duplicate);
    QToolButton* adjust
        = makeRowActionButton(IconGlyph::warehouse, u"products.rowAction.adjustStock"_s, true);
    connect(adjust, &QToolButton::clicked, this, [product] { openStockAdjustment(product); });
    row->addWidget(adjust);
    // A row carries either the deactivate or the restore button, so rowAction() returns null for
    // the one that does not apply.
    if (product.isActive) {
        QToolButton* deactivate
            = makeRowActionButton(IconGlyph::block, u"products.rowAction.deactivate"_s, canManage, true);
        connect(deactivate, &QToolButton::clicked, this, [controller, product] {
            if (controller) {
                runDetached(u"CatalogueController.deactivateProduct"_s,
                    controller->catalogue().deactivateProduct(product));
            }
        });
        row->addWidget(deactivate);
    } else {
        QToolButton* restore
            = makeRowActionButton(IconGlyph::restore, u"products.rowAction.restore"_s, canManage);
        connect(restore, &QToolButton::clicked, this, [controller, product] {
            if (controller) {
                runDetached(
                    u"CatalogueController.restoreProduct"_s, controller->catalogue().restoreProduct(product));
            }
        });
        row->addWidget(restore);
    }
    return cell;
}

void ProductsTable::render()
{
    if (!m_controller) {
        return;
    }
    const ProductsController& controller = *m_controller;
    const bool canManage = controller.canManageProducts.value();
    const int window = controller.catalogue().expiryWindowDays.value();
    const QColor hint = activeTheme().scheme.onSurfaceVariant;
    // Must be refreshed together with the table's items, because the click handler uses the row
    // number as an index into this list.
    m_shown = controller.catalogue().products.value();
    m_table->setItems(m_shown, [&](const Product& product) {
        DataRow row;
        // Widget cells are given as factories. They capture the product, the texts and the flags
        // by value, so they do not rely on this function's locals when the table calls them.
        row << DataCell::ofWidget([this, product] { return nameCell(product); });
        // A missing barcode shows as a dash in the muted hint colour, which sets it apart from a
        // real code.
        DataCell barcode(product.barcode.value_or(u"\u2014"_s));
        if (!product.barcode) {
            barcode.color = hint;
        }
        row << barcode;
        row << DataCell(controller.catalogue().categoryName(product.categoryId));
        row << DataCell(unitLabel(product.unit));
        // With variants both amounts are worded as starting prices. The cost comes from
        // minVariantCost(), or from the product's own cost when that gives nothing; the sale price
        // is the product's own. ltrIsolate() keeps the amount in its left-to-right order inside
        // right-to-left text.
        if (product.hasVariants) {
            const QString cost
                = formatMoney(controller.catalogue().minVariantCost(product).value_or(product.costPrice));
            const QString price = formatMoney(product.salePrice);
            row << DataCell::ofWidget([cost] {
                return new ProductPriceCell(
                    trKey(u"variants.fromPrice"_s, {{u"price"_s, ltrIsolate(cost)}}), false);
            });
            row << DataCell::ofWidget([price] {
                return new ProductPriceCell(
                    trKey(u"variants.fromPrice"_s, {{u"price"_s, ltrIsolate(price)}}), true);
            });
        } else {
            row << DataCell(formatMoney(product.costPrice));
            DataCell price(formatMoney(product.salePrice));
            price.bold = true;
            row << price;
        }
        row << DataCell::ofWidget([this, product] { return new ProductStockCell(m_controller, product); });
        row << DataCell::ofWidget([product, window] { return new ProductExpiryCell(product, window); });
        row << DataCell::ofWidget([active = product.isActive] { return new ProductStatusCell(active); });
        row << DataCell::ofWidget([this, product, canManage] { return actionsCell(product, canManage); });
        return row;
    });
    m_table->setPage(controller.catalogue().page.value(), controller.catalogue().total.value());
    // Maps the sort key to its column: ProductSort::stockQty, for example, gives stockColumn,
    // which is index 6. A key without a case leaves this empty, so a new sortable column needs an
    // entry here as well as a header callback.
    std::optional<int> sorted;
    switch (controller.catalogue().sort.value()) {
    case ProductSort::name:
        sorted = nameColumn;
        break;
    case ProductSort::salePrice:
        sorted = priceColumn;
        break;
    case ProductSort::stockQty:
        sorted = stockColumn;
        break;
    case ProductSort::expiryDate:
        sorted = expiryColumn;
        break;
    }
    m_table->setSortIndicator(sorted, controller.catalogue().ascending.value());
    renderEmptyState();
}

// Sets the message and the button for a table without rows. It uses m_controller untested, so it
// may be called only after a check such as the one in render().
void ProductsTable::renderEmptyState()
{
    const bool forSearch = !m_controller->catalogue().search.value().isEmpty();
    const bool withButton = m_openForm && m_controller->canManageProducts.value();
    // Rebuilds only when the message or the button would differ, which avoids creating a button on
    // each render. Going from the search "a" to "ab" keeps the pair and returns here; clearing the
    // search flips its first half and goes on. At first m_emptyFor holds no value, so the first
    // call passes.
    if (m_emptyFor == std::pair(forSearch, withButton)) {
        return;
    }
    m_emptyFor = std::pair(forSearch, withButton);
    AppButton* create = nullptr;
    if (withButton) {
        create = new AppButton(trKey(u"products.action.newProduct"_s));
        create->setGlyph(IconGlyph::add);
        create->setOnPressed([this] {
            if (m_controller && m_openForm) {
                // No product means the form opens for a new one.
                m_openForm(m_controller, std::nullopt, this);
            }
        });
    }
    m_table->setEmptyState(trKey(u"products.empty.title"_s),
        trKey(forSearch ? u"products.empty.messageSearch"_s : u"products.empty.messageNoSearch"_s), create);
}

QToolButton* ProductsTable::rowAction(int row, const QString& key) const
{
    QTableView* view = m_table->tableView();
    // A row outside the model gives an invalid index, for which the view has no widget, so the
    // result is null. The button itself is matched by its object name.
    QWidget* holder = view->indexWidget(view->model()->index(row, actionsColumn));
    return holder ? holder->findChild<QToolButton*>(key) : nullptr;
}

} // namespace zavod
