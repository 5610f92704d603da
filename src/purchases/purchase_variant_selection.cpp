/*
 * Holds the state of a variant chooser: the loaded variants, a filter text and the ids selected.
 * The filter decides what is shown and what the select-all logic looks at, while the chosen list
 * and its count go through all loaded variants. Nothing derived is stored; each change emits
 * `changed` and the view asks again.
 */
#include "purchases/purchase_variant_selection.h"

#include "core/async.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

PurchaseVariantSelection::PurchaseVariantSelection(Product product, Load load, QObject* parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_load(std::move(load))
{
}

QCoro::Task<> PurchaseVariantSelection::load()
{
    QPointer<PurchaseVariantSelection> self(this);
    QList<ProductVariant> loaded;
    // Calling an empty std::function would throw; without a loader the chooser finishes loading
    // with no variants.
    if (m_load) {
        loaded = co_await m_load(m_product.id);
    }
    if (!stillAlive(self)) {
        co_return;
    }
    m_variants = std::move(loaded);
    m_loading = false;
    Q_EMIT changed();
}

void PurchaseVariantSelection::setFilterText(const QString& text)
{
    m_filter = text;
    Q_EMIT changed();
}

QList<ProductVariant> PurchaseVariantSelection::filtered() const
{
    const QString needle = m_filter.trimmed().toLower();
    if (needle.isEmpty()) {
        return m_variants;
    }
    QList<ProductVariant> shown;
    for (const ProductVariant& variant : m_variants) {
        // "12" finds a variant named "Size 12" but not one with the barcode 1234, which must be
        // typed whole.
        if (variant.name.toLower().contains(needle)
            || variant.barcode.value_or(QString()).toLower() == needle) {
            shown.append(variant);
        }
    }
    return shown;
}

bool PurchaseVariantSelection::showsSelectAll() const
{
    return filtered().size() > 1;
}

SelectAllState PurchaseVariantSelection::selectAllState() const
{
    const QList<ProductVariant> shown = filtered();
    qsizetype selected = 0;
    for (const ProductVariant& variant : shown) {
        selected += m_selected.contains(variant.id) ? 1 : 0;
    }
    // Tested first, because with nothing in view 0 equals 0 and the box would look checked.
    if (selected == 0) {
        return SelectAllState::unchecked;
    }
    return selected == shown.size() ? SelectAllState::checked : SelectAllState::mixed;
}

void PurchaseVariantSelection::toggleAll()
{
    // Settled before the loop, which changes the selection. With 2 of 3 selected the third joins;
    // the next call removes all three.
    const bool allSelected = selectAllState() == SelectAllState::checked;
    for (const ProductVariant& variant : filtered()) {
        if (allSelected) {
            m_selected.remove(variant.id);
        } else {
            m_selected.insert(variant.id);
        }
    }
    Q_EMIT changed();
}

void PurchaseVariantSelection::toggle(const QString& variantId)
{
    if (!m_selected.remove(variantId)) {
        m_selected.insert(variantId);
    }
    Q_EMIT changed();
}

int PurchaseVariantSelection::selectedCount() const
{
    return static_cast<int>(chosen().size());
}

QList<ProductVariant> PurchaseVariantSelection::chosen() const
{
    QList<ProductVariant> result;
    // Walking the variants and not the set gives a fixed order, as a QSet has none.
    for (const ProductVariant& variant : m_variants) {
        if (m_selected.contains(variant.id)) {
            result.append(variant);
        }
    }
    return result;
}

QString PurchaseVariantSelection::emptyTextKey() const
{
    return m_variants.isEmpty() ? u"purchases.variantNone"_s : u"purchases.variantNoMatch"_s;
}

} // namespace zavod
