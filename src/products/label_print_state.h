#pragma once

#include "products/label_print_line.h"
#include "products/product.h"
#include "products/variant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One row of the label dialog: a product, or one of its variants.
struct LabelPrintItem {
    Product product;
    std::optional<ProductVariant> variant;

    // The product's id, or the product's id, "|" and the variant's id.
    QString key() const;
    // A product row, or a variant row whose variant has a barcode that is not blank.
    bool isPrintable() const;
};

// What the label dialog has chosen: rows, their copies and the text options. Every row starts
// unchosen with one copy; variant rows come when their product's variants are added. Rows that
// are not printable are never chosen nor counted.
class LabelPrintState {
public:
    static constexpr int kMinCopies = 1;
    static constexpr int kMaxCopies = 99;

    explicit LabelPrintState(QList<Product> products = {});

    const QList<Product>& products() const { return m_products; }
    // The product's variants, shown as rows after it; choices already made for them stay.
    void setVariants(const QString& productId, const QList<ProductVariant>& variants);
    const QHash<QString, QList<ProductVariant>>& variantsByProduct() const { return m_variants; }

    // Each product's row followed by its variants' rows, in the products' order.
    QList<LabelPrintItem> labelEntries() const;

    bool isSelected(const LabelPrintItem& item) const;
    // Chooses or drops a printable row; other rows stay unchosen.
    void setSelected(const LabelPrintItem& item, bool selected);
    void selectAll();
    void clear();

    int copies(const LabelPrintItem& item) const;
    // Kept within 1..99.
    void setCopies(const LabelPrintItem& item, int copies);

    bool showName = true;
    bool showPrice = true;

    // Every chosen printable row in row order, with its copies.
    QList<LabelPrintLine> chosenLabelLines() const;
    int chosenCount() const;
    int labelCount() const;

private:
    void addEntry(const QString& key);

    QList<Product> m_products;
    QHash<QString, QList<ProductVariant>> m_variants;
    QHash<QString, bool> m_selected;
    QHash<QString, int> m_copies;
};

} // namespace zavod
