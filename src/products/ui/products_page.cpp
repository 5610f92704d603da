/*
 * Builds the products screen: a main layout with action buttons above three tabs for the
 * catalogue, the categories and the add-ons. Property notifiers connect the controller to the
 * buttons, with the permission deciding whether they act and the exporting and importing flags
 * driving their loading state. A finished import arrives as a signal and opens the result dialog.
 * The product form is reached through an opener installed from outside, which must be set before a
 * page is built for that page to have its new product button.
 */
#include "products/ui/products_page.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "data/business_mode_service.h"
#include "navigation/ui/main_layout.h"
#include "products/products_controller.h"
#include "products/ui/addons_tab.h"
#include "products/ui/barcode_labels_dialog.h"
#include "products/ui/categories_tab.h"
#include "products/ui/product_import_result_dialog.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

ProductFormOpener& installedOpener()
{
    // One opener is shared by all pages. As a local static it is created on first use, so it
    // exists whenever it is first installed or read, and it starts out empty.
    static ProductFormOpener opener;
    return opener;
}

} // namespace

void ProductsPage::setProductFormOpener(ProductFormOpener opener)
{
    installedOpener() = std::move(opener);
}

const ProductFormOpener& ProductsPage::productFormOpener()
{
    return installedOpener();
}

ProductsPage::ProductsPage(ProductsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // Copied once here: this value decides whether the new product button exists and is what the
    // table receives. An opener installed later does not change either for this page.
    const ProductFormOpener openForm = installedOpener();
    QList<QWidget*> actions;
    // Labels go on the receipt printer or an A4 sheet; a café does not label its goods.
    if (!cafeFeaturesEnabled()) {
        m_printLabels = new AppButton(trKey(u"products.action.printLabels"_s), AppButtonVariant::secondary);
        m_printLabels->setGlyph(IconGlyph::barcode);
        // This button is not among those renderPermission() switches, so its action stays set when
        // the manage permission is missing.
        m_printLabels->setOnPressed([this] { showBarcodeLabelsDialog(m_controller, this); });
        actions << m_printLabels;
    }
    m_export = new AppButton(trKey(u"products.exportExcel"_s), AppButtonVariant::secondary);
    m_export->setGlyph(IconGlyph::table);
    m_import = new AppButton(trKey(u"products.importExcel"_s), AppButtonVariant::secondary);
    m_import->setGlyph(IconGlyph::cloudUpload);
    actions << m_export << m_import;
    if (openForm) {
        m_newProduct = new AppButton(trKey(u"products.action.newProduct"_s));
        m_newProduct->setGlyph(IconGlyph::add);
        actions << m_newProduct;
    }

    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_catalogue = new ProductsTable(controller, openForm);
    m_categories = new CategoriesTab(controller);
    m_tabs->addTab(m_catalogue, trKey(u"products.tab.catalog"_s));
    m_addons = new AddonsTab(controller);
    m_tabs->addTab(m_categories, trKey(u"products.tab.categories"_s));
    m_tabs->addTab(m_addons, trKey(u"products.tab.addons"_s));
    m_tabs->setCurrentIndex(0);
    column->addWidget(m_tabs);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"products.title"_s), body, actions));

    // The watches come after the buttons because their handlers use them. They run only on later
    // changes, so renderPermission() is called at the end of the constructor for the current
    // value.
    m_permissionWatch = controller.canManageProducts.addNotifier([this] { renderPermission(); });
    m_exportingWatch = controller.catalogue().exporting.addNotifier(
        [this] { m_export->setLoading(m_controller && m_controller->catalogue().exporting.value()); });
    m_importingWatch = controller.catalogue().importing.addNotifier(
        [this] { m_import->setLoading(m_controller && m_controller->catalogue().importing.value()); });
    // Passing the page as context ends the connection when the page is destroyed, so a late import
    // result cannot reach the captured `this`.
    connect(&controller.catalogue(), &CatalogueController::importFinished, this,
        [this](const ProductImportResult& result, const QList<ProductImportRow>& invalidRows) {
            ProductImportResultDialog::open(result, invalidRows, this);
        });
    renderPermission();
}

void ProductsPage::renderPermission()
{
    if (!m_controller) {
        return;
    }
    const bool allowed = m_controller->canManageProducts.value();
    // Explains why the buttons do nothing; with the permission it is empty, which also removes a
    // tooltip set earlier.
    const QString refusal = allowed ? QString() : trKey(u"products.tooltip.noManagePermission"_s);
    // A button without an action is disabled.
    m_export->setOnPressed(allowed ? std::function<void()>([this] {
        // Checked again at the press, because the controller may have been destroyed since the
        // action was set.
        if (m_controller) {
            runDetached(u"CatalogueController.exportExcel"_s, m_controller->catalogue().exportExcel());
        }
    })
                                   : std::function<void()>());
    m_import->setOnPressed(allowed ? std::function<void()>([this] {
        if (m_controller) {
            runDetached(u"CatalogueController.importExcel"_s, m_controller->catalogue().importExcel());
        }
    })
                                   : std::function<void()>());
    m_export->setToolTip(refusal);
    m_import->setToolTip(refusal);
    // The button exists only if an opener was installed when the page was built.
    if (!m_newProduct) {
        return;
    }
    if (m_controller->canManageProducts.value()) {
        m_newProduct->setOnPressed([this] {
            // Read again at the press, so a replaced opener takes effect here, and tested because
            // the replacement may be empty. Passing no product asks for the form of a new one.
            const ProductFormOpener& open = installedOpener();
            if (m_controller && open) {
                open(m_controller, std::nullopt, this);
            }
        });
        m_newProduct->setToolTip(QString());
    } else {
        m_newProduct->setOnPressed({});
        m_newProduct->setToolTip(trKey(u"products.tooltip.noManagePermission"_s));
    }
}

} // namespace zavod
