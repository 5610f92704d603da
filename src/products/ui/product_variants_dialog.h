#pragma once

#include "core/ui/app_dialog.h"
#include "products/product.h"
#include "products/variant.h"

#include <QList>
#include <QPointer>
#include <QProperty>

#include <optional>
#include <vector>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace zavod {

class AppButton;
class ProductsController;

// The stock of one product's variants: a table of name, barcode, price and stock (nine rows at
// a time), with the count and the total under it, and a way on to the stock adjustment. It shows
// the controller's cached variants when the page holds them, else those it loads itself when it
// opens. Deletes itself when closed.
class ProductVariantsDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kVisibleRows = 9;
    static constexpr int kContentWidth = 560;

    ProductVariantsDialog(ProductsController* controller, Product product, QWidget* parent);

    // The variants shown now, or none while they load.
    std::optional<QList<ProductVariant>> shownVariants() const;
    int rowCount() const;
    // Rows that fit in the list without scrolling.
    int visibleRowCount() const;
    QString footerCountText() const;
    QString footerTotalText() const;
    bool isLoading() const;
    bool showsNone() const;
    AppButton* adjustButton() const { return m_adjust; }
    AppButton* closeButton() const { return m_close; }
    QScrollArea* list() const { return m_list; }

private:
    QCoro::Task<> load();
    void render();
    QWidget* buildTable(const QList<ProductVariant>& variants);

    QPointer<ProductsController> m_controller;
    Product m_product;
    // What the dialog read itself, used while the page's cache holds no entry for the product.
    std::optional<QList<ProductVariant>> m_loaded;
    QVBoxLayout* m_body;
    QWidget* m_shown = nullptr;
    QScrollArea* m_list = nullptr;
    QString m_footerCount;
    QString m_footerTotal;
    int m_rows = 0;
    AppButton* m_adjust;
    AppButton* m_close;
    QPropertyNotifier m_cacheWatch;
};

// Opens the variants' stock view over `parent`'s window and returns at once.
void showProductVariantsDialog(ProductsController* controller, const Product& product, QWidget* parent);

} // namespace zavod
