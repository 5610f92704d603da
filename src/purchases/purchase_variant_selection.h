#pragma once

#include "products/product.h"
#include "products/variant.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

// The three looks of a select-all checkbox over the variants in view.
enum class SelectAllState { unchecked, mixed, checked };

// The variant chooser of a purchase: the product's active variants, a filter over them and the
// set of chosen ones. Variants the filter hides keep their selection, and what is added is every
// selected variant in the loaded order. `changed` asks the dialog to render again. UI thread only.
class PurchaseVariantSelection : public QObject {
    Q_OBJECT
public:
    // The product's active variants; an empty list when the read failed (already reported).
    using Load = std::function<QCoro::Task<QList<ProductVariant>>(QString productId)>;
    // More variants than this and the chooser offers a filter.
    static constexpr int kFilterAbove = 8;

    PurchaseVariantSelection(Product product, Load load, QObject* parent = nullptr);

    const Product& product() const { return m_product; }
    // Reads the variants; the selection starts empty.
    QCoro::Task<> load();
    bool isLoading() const { return m_loading; }
    const QList<ProductVariant>& variants() const { return m_variants; }

    bool showsFilter() const { return m_variants.size() > kFilterAbove; }
    QString filterText() const { return m_filter; }
    void setFilterText(const QString& text);
    // The variants in view: every one for an empty filter, else those whose name contains the
    // trimmed filter or whose barcode is exactly it, letter case aside; in the loaded order.
    QList<ProductVariant> filtered() const;

    // A select-all row is offered over more than one variant in view.
    bool showsSelectAll() const;
    SelectAllState selectAllState() const;
    // All in view selected: they leave the selection; else all in view join it.
    void toggleAll();
    void toggle(const QString& variantId);
    bool isSelected(const QString& variantId) const { return m_selected.contains(variantId); }
    int selectedCount() const;
    // Every loaded variant that is selected, in the loaded order, hidden ones included.
    QList<ProductVariant> chosen() const;

    // The key of the text shown when no variant is in view: no match for the filter, or none
    // to choose at all.
    QString emptyTextKey() const;

Q_SIGNALS:
    void changed();

private:
    Product m_product;
    Load m_load;
    QList<ProductVariant> m_variants;
    QString m_filter;
    QSet<QString> m_selected;
    bool m_loading = true;
};

} // namespace zavod
