#pragma once

#include "products/ui/products_table.h"

#include <QPointer>
#include <QWidget>

class QTabWidget;

namespace zavod {

class AppButton;
class CategoriesTab;
class ProductsController;

// The products screen: the header with the spreadsheet export and import and "New product", and the tabs of
// the catalogue and the categories. Creating and editing a product open the product form that is installed
// with `setProductFormOpener`; until one is installed, nothing offers them.
class ProductsPage : public QWidget {
    Q_OBJECT
public:
    explicit ProductsPage(ProductsController& controller, QWidget* parent = nullptr);

    // The product form the screens open from now on (for pages built afterwards); an empty
    // function removes it. UI thread only.
    static void setProductFormOpener(ProductFormOpener opener);
    static const ProductFormOpener& productFormOpener();

    QTabWidget* tabs() const { return m_tabs; }
    ProductsTable* catalogue() const { return m_catalogue; }
    CategoriesTab* categoriesTab() const { return m_categories; }
    // Null while no product form is installed.
    AppButton* newProductButton() const { return m_newProduct; }
    AppButton* exportButton() const { return m_export; }
    AppButton* importButton() const { return m_import; }

private:
    void renderPermission();

    QPointer<ProductsController> m_controller;
    QTabWidget* m_tabs;
    ProductsTable* m_catalogue;
    CategoriesTab* m_categories;
    AppButton* m_newProduct = nullptr;
    AppButton* m_export;
    AppButton* m_import;
    QPropertyNotifier m_permissionWatch;
    QPropertyNotifier m_exportingWatch;
    QPropertyNotifier m_importingWatch;
};

} // namespace zavod
