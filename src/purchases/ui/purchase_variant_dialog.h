#pragma once

#include "core/ui/app_dialog.h"
#include "products/product.h"
#include "products/variant.h"
#include "purchases/purchase_variant_selection.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class AppButton;
class PurchasesController;

// Chooses the variants of a product to add to a purchase: the active variants with a checkbox
// each, a filter over more than eight of them and a three-state select-all over those in view.
// The add button closes it with the selected variants; cancel, the close button, Escape and a
// click outside close it without any.
class PurchaseVariantDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 600;

    // Starts loading the variants at once.
    PurchaseVariantDialog(PurchaseVariantSelection::Load load, Product product, QWidget* parent);

    PurchaseVariantSelection& selection() const { return *m_selection; }
    std::optional<QList<ProductVariant>> result() const { return m_result; }

    // Null until variants have loaded, and for eight or fewer.
    QLineEdit* filterField() const { return m_filter; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    bool showsSelectAll() const;
    // The checkbox of a variant's row, visible or not; null for an id not loaded.
    QCheckBox* rowBox(const QString& variantId) const { return m_boxes.value(variantId); }
    // The ids of the rows in view, in order.
    QStringList shownIds() const;
    // The text shown instead of the list, or empty while there is a list or a loading ring.
    QString emptyText() const;
    bool showsLoading() const;
    AppButton* addButton() const { return m_add; }
    AppButton* cancelButton() const { return m_cancel; }

    void addSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildRows();
    void refresh();

    PurchaseVariantSelection* m_selection;
    QVBoxLayout* m_column;
    QLineEdit* m_filter = nullptr;
    QStackedWidget* m_stack;
    QLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QWidget* m_selectAllRow = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QHash<QString, QCheckBox*> m_boxes;
    QHash<QString, QWidget*> m_rowWidgets;
    AppButton* m_add;
    AppButton* m_cancel;
    std::optional<QList<ProductVariant>> m_result;
    bool m_rowsBuilt = false;
};

// Opens the chooser over `parent`'s window and gives the variants chosen, in the loaded order,
// or none when it was closed without adding. The variants come from the controller.
QCoro::Task<std::optional<QList<ProductVariant>>> showPurchaseVariantDialog(
    QPointer<PurchasesController> controller, Product product, QWidget* parent);

// The same over any source of the product's variants.
QCoro::Task<std::optional<QList<ProductVariant>>> runPurchaseVariantDialog(
    PurchaseVariantSelection::Load load, Product product, QWidget* parent);

} // namespace zavod
