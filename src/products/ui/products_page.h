#pragma once

#include "products/ui/products_table.h"

#include <QPointer>
#include <QWidget>

class QTabWidget;

namespace zavod {

class AppButton;
class AddonsTab;
class CategoriesTab;
class ProductsController;

// The products screen: the header with "Print labels" (outside café mode), the spreadsheet export
// and import and "New product", and the tabs of the catalogue, the categories and the add-on
// groups. Creating and editing a product open the product form that is installed with
// `setProductFormOpener`; until one is installed, nothing offers them.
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
    AddonsTab* addonsTab() const { return m_addons; }
    // Null while no product form is installed.
    AppButton* newProductButton() const { return m_newProduct; }
    // Null while the café features are on.
    AppButton* printLabelsButton() const { return m_printLabels; }
    AppButton* exportButton() const { return m_export; }
    AppButton* importButton() const { return m_import; }

private:
    void renderPermission();

    QPointer<ProductsController> m_controller;
    QTabWidget* m_tabs;
    ProductsTable* m_catalogue;
    CategoriesTab* m_categories;
    AddonsTab* m_addons;
    AppButton* m_newProduct = nullptr;
    AppButton* m_printLabels = nullptr;
    AppButton* m_export;
    AppButton* m_import;
    QPropertyNotifier m_permissionWatch;
    QPropertyNotifier m_exportingWatch;
    QPropertyNotifier m_importingWatch;
};

} // namespace zavod
