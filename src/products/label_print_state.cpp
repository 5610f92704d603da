/*
 * Keeps the choices of the label dialog in two hashes, chosen flags and copies, both keyed by the
 * row key. Rows are not stored: labelEntries builds them anew from the products and their
 * variants, and selectAll, clear and the chosen lines all walk that list. The counts are derived
 * from the chosen lines, so they follow the same rule of what may print.
 */
#include "products/label_print_state.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

QString LabelPrintItem::key() const
{
    // Rows with equal keys share one flag and one copy count. Product "p1" with variant "v2" gives
    // "p1|v2"; setVariants builds the same text by hand, so the two must change together.
    return variant ? product.id + u"|"_s + variant->id : product.id;
}

bool LabelPrintItem::isPrintable() const
{
    // A product row passes without a barcode because labelCode falls back to its id; a variant row
    // does not get that leniency here.
    return !variant || !variant->barcode.value_or(QString()).trimmed().isEmpty();
}

LabelPrintState::LabelPrintState(QList<Product> products)
    : m_products(std::move(products))
{
    // Reads the member, as the parameter has been moved from by now.
    for (const Product& product : m_products) {
        addEntry(product.id);
    }
}

void LabelPrintState::addEntry(const QString& key)
{
    // Existing values are left alone, so passing a product's variants again does not reset choices
    // or copies.
    if (!m_selected.contains(key)) {
        m_selected.insert(key, false);
    }
    if (!m_copies.contains(key)) {
        m_copies.insert(key, kMinCopies);
    }
}

void LabelPrintState::setVariants(const QString& productId, const QList<ProductVariant>& variants)
{
    // Replaces the product's earlier list. Flags and copies of a variant no longer in it stay in
    // the hashes but have no row, so they add nothing to the counts.
    m_variants.insert(productId, variants);
    for (const ProductVariant& variant : variants) {
        addEntry(productId + u"|"_s + variant.id);
    }
}

QList<LabelPrintItem> LabelPrintState::labelEntries() const
{
    QList<LabelPrintItem> entries;
    for (const Product& product : m_products) {
        entries.append({product, std::nullopt});
        for (const ProductVariant& variant : m_variants.value(product.id)) {
            entries.append({product, variant});
        }
    }
    return entries;
}

bool LabelPrintState::isSelected(const LabelPrintItem& item) const
{
    // Printability is tested again on reading: a flag set earlier must not count once the
    // variant's barcode has become blank.
    return item.isPrintable() && m_selected.value(item.key(), false);
}

void LabelPrintState::setSelected(const LabelPrintItem& item, bool selected)
{
    if (item.isPrintable()) {
        m_selected.insert(item.key(), selected);
    }
}

void LabelPrintState::selectAll()
{
    for (const LabelPrintItem& item : labelEntries()) {
        setSelected(item, true);
    }
}

void LabelPrintState::clear()
{
    // Only the flags are reset; the copies entered for each row remain.
    for (const LabelPrintItem& item : labelEntries()) {
        setSelected(item, false);
    }
}

int LabelPrintState::copies(const LabelPrintItem& item) const
{
    return m_copies.value(item.key(), kMinCopies);
}

void LabelPrintState::setCopies(const LabelPrintItem& item, int copies)
{
    // 0 becomes 1 and 150 becomes 99, which keeps labelCount from adding anything below one per
    // row.
    m_copies.insert(item.key(), std::clamp(copies, kMinCopies, kMaxCopies));
}

QList<LabelPrintLine> LabelPrintState::chosenLabelLines() const
{
    QList<LabelPrintLine> lines;
    for (const LabelPrintItem& item : labelEntries()) {
        if (isSelected(item)) {
            lines.append({item.product, copies(item), item.variant});
        }
    }
    return lines;
}

int LabelPrintState::chosenCount() const
{
    return static_cast<int>(chosenLabelLines().size());
}

int LabelPrintState::labelCount() const
{
    int total = 0;
    for (const LabelPrintLine& line : chosenLabelLines()) {
        // Two chosen rows with 3 and 2 copies give 5 here, while chosenCount gives 2.
        total += line.copies;
    }
    return total;
}

} // namespace zavod
