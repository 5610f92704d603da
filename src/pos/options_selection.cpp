/*
 * Holds the choices made for one product and derives everything else from them on demand. The
 * constructor builds the selectors and a first choice; taps then change the chosen values, the
 * add-on ids by group or the quantity. The matched variant is not stored but searched for again at
 * each call, so the status line, the prices and `canAdd` follow the current choice. `tryAdd` ends
 * the path: it gives a result, or turns on the messages of the groups that break their limits.
 */
#include "pos/options_selection.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "products/product_units.h"

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kSeparator = u"  \u00B7  "_s;

// `number` is the name of the placeholder that receives `value`, here "min" or "max".
QString withGroup(const QString& key, const QString& number, int value, const QString& group)
{
    return trKey(key, {{number, QString::number(value)}, {u"name"_s, group}});
}

} // namespace

bool optionValueEquals(const QString& a, const QString& b)
{
    return a.trimmed().toLower() == b.trimmed().toLower();
}

std::optional<QString> addonGroupRuleText(int minSelect, int maxSelect)
{
    // Tested before the minimum, so a single-choice group reads the same whether it is required or
    // not. A maximum of 0 or less means no upper limit: (0, 3) gives up to 3, (2, 2) exactly 2,
    // (1, 3) between 1 and 3, and (2, 0) at least 2.
    if (maxSelect == 1) {
        return trKey(u"addons.chooseOne"_s);
    }
    if (maxSelect >= 2) {
        const QString max = QString::number(maxSelect);
        if (minSelect <= 0) {
            return trKey(u"addons.chooseUpTo"_s, {{u"max"_s, max}});
        }
        if (minSelect == maxSelect) {
            return trKey(u"pos.options.chooseExactly"_s, {{u"count"_s, max}});
        }
        return trKey(u"addons.chooseBetween"_s, {{u"min"_s, QString::number(minSelect)}, {u"max"_s, max}});
    }
    if (minSelect >= 1) {
        return trKey(u"addons.chooseAtLeast"_s, {{u"min"_s, QString::number(minSelect)}});
    }
    return std::nullopt;
}

OptionsSelection::OptionsSelection(ProductOptionsRequest request)
    : m_request(std::move(request))
{
    if (needsVariant()) {
        if (!m_request.options.isEmpty()) {
            for (const ProductOption& option : std::as_const(m_request.options)) {
                m_options.append(OptionSelector{option.name, option.values});
            }
        } else {
            // Without stored options the variant names act as the values of one selector.
            // `variantValues` must make the same choice, or no variant would match. A repeated
            // name is listed once.
            OptionSelector names{trKey(u"variants.variant"_s), {}};
            for (const ProductVariant& variant : std::as_const(m_request.variants)) {
                if (!names.values.contains(variant.name)) {
                    names.values.append(variant.name);
                }
            }
            m_options.append(names);
        }
    }
    // One slot per selector, each starting as none. Other methods check an index against m_options
    // and then use it here, so the two lists must keep the same length.
    m_chosenValues = QList<std::optional<QString>>(m_options.size());
    if (!needsVariant()) {
        return;
    }
    const ProductVariant* first = nullptr;
    // A preselected variant is taken even when it can't be sold, so the status line can say it is
    // out of stock. An id that is not in the request falls through to the first sellable variant;
    // with none of those either, nothing is chosen.
    if (m_request.preselectedVariantId) {
        for (const ProductVariant& variant : std::as_const(m_request.variants)) {
            if (variant.id == *m_request.preselectedVariantId) {
                first = &variant;
                break;
            }
        }
    }
    if (!first) {
        for (const ProductVariant& variant : std::as_const(m_request.variants)) {
            if (isAvailable(variant)) {
                first = &variant;
                break;
            }
        }
    }
    if (first) {
        const QStringList values = variantValues(*first);
        // The shorter length bounds the copy, since a variant may store more or fewer values than
        // there are selectors.
        for (qsizetype i = 0; i < std::min(values.size(), m_chosenValues.size()); ++i) {
            m_chosenValues[i] = values[i];
        }
    }
}

bool OptionsSelection::isAvailable(const ProductVariant& variant)
{
    return variant.isActive && variant.stockQty > 0;
}

QStringList OptionsSelection::variantValues(const ProductVariant& variant) const
{
    if (!m_request.options.isEmpty()) {
        return variant.optionValues;
    }
    return {variant.name};
}

bool OptionsSelection::matches(
    const ProductVariant& variant, const QList<std::optional<QString>>& chosen) const
{
    const QStringList values = variantValues(variant);
    // A variant whose values don't line up with the selectors never fits, even when nothing is
    // chosen.
    if (values.size() != m_options.size()) {
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A selector without a choice accepts any value. `value(i)` gives none past the end, so
        // `chosen[i]` is only read within the list.
        if (chosen.value(i) && !optionValueEquals(values[i], *chosen[i])) {
            return false;
        }
    }
    return true;
}

bool OptionsSelection::anyAvailable() const
{
    return std::any_of(m_request.variants.cbegin(), m_request.variants.cend(),
        [](const ProductVariant& variant) { return isAvailable(variant); });
}

std::optional<ProductVariant> OptionsSelection::matchedVariant() const
{
    if (!needsVariant() || m_options.isEmpty()) {
        return std::nullopt;
    }
    // A partial choice could fit several variants, so it counts as no match. The variant found
    // below may still be out of stock or inactive; callers test `isAvailable` themselves.
    for (const std::optional<QString>& value : m_chosenValues) {
        if (!value) {
            return std::nullopt;
        }
    }
    for (const ProductVariant& variant : m_request.variants) {
        if (matches(variant, m_chosenValues)) {
            return variant;
        }
    }
    return std::nullopt;
}

ValueChipState OptionsSelection::valueState(int index, const QString& value) const
{
    ValueChipState state;
    if (index < 0 || index >= m_options.size()) {
        return state;
    }
    const std::optional<QString>& chosen = m_chosenValues[index];
    state.chosen = chosen && optionValueEquals(*chosen, value);
    // Tries the value in a copy, leaving the real choice alone. Say only S/Red and M/Blue can be
    // sold and S and Red are chosen: M is available through M/Blue, but not compatible, because
    // M/Red does not exist.
    QList<std::optional<QString>> withValue = m_chosenValues;
    withValue[index] = value;
    for (const ProductVariant& variant : m_request.variants) {
        if (!isAvailable(variant)) {
            continue;
        }
        const QStringList values = variantValues(variant);
        if (index < values.size() && optionValueEquals(values[index], value)) {
            state.available = true;
        }
        if (matches(variant, withValue)) {
            state.compatible = true;
        }
    }
    // Keeps the chosen chip from being dimmed when its variant is sold out.
    state.compatible = state.compatible || state.chosen;
    return state;
}

std::optional<qint64> OptionsSelection::chipPrice(int index, const QString& value) const
{
    // With two or more selectors one value does not settle the variant, so there is no single
    // price to show.
    if (m_options.size() != 1 || index != 0) {
        return std::nullopt;
    }
    // Stock is not looked at: a sold-out variant still shows its price.
    for (const ProductVariant& variant : m_request.variants) {
        const QStringList values = variantValues(variant);
        if (!values.isEmpty() && optionValueEquals(values.first(), value)) {
            return variant.salePrice;
        }
    }
    return std::nullopt;
}

VariantStatusLine OptionsSelection::statusLine() const
{
    const std::optional<ProductVariant> matched = matchedVariant();
    if (matched && isAvailable(*matched)) {
        const QString stock
            = ltrIsolate(formatGroupedQty(matched->stockQty) + u' ' + unitLabel(m_request.product.unit));
        // Isolated, so that a name mixing scripts and the amount keep their order in either direction.
        return {firstStrongIsolate(matched->name) + kSeparator + ltrIsolate(formatMoney(matched->salePrice))
                + kSeparator + trKey(u"pos.options.inStock"_s, {{u"qty"_s, stock}}),
            StatusTone::success};
    }
    // Comes before the prompt for a missing value, so a product with nothing to sell says so
    // instead of asking for a choice that can't help.
    if (!anyAvailable()) {
        return {
            trKey(u"pos.options.unavailable"_s, {{u"name"_s, m_request.product.name}}), StatusTone::error};
    }
    if (!matched) {
        QString missing;
        // Names the first selector still without a value, in display order.
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            if (!m_chosenValues[i]) {
                missing = m_options[i].title;
                break;
            }
        }
        return {trKey(u"variants.choose"_s, {{u"name"_s, missing}}), StatusTone::neutral};
    }
    return {
        firstStrongIsolate(matched->name) + kSeparator + trKey(u"variants.outOfStock"_s), StatusTone::error};
}

void OptionsSelection::chooseValue(int index, const QString& value)
{
    if (index < 0 || index >= m_options.size()) {
        return;
    }
    m_chosenValues[index] = value;
    if (const std::optional<ProductVariant> matched = matchedVariant(); matched && isAvailable(*matched)) {
        return;
    }
    const ProductVariant* best = nullptr;
    // Starts below 0 so that a variant sharing none of the other choices can still win.
    int bestScore = -1;
    for (const ProductVariant& variant : std::as_const(m_request.variants)) {
        if (!isAvailable(variant)) {
            continue;
        }
        const QStringList values = variantValues(variant);
        if (index >= values.size() || !optionValueEquals(values[index], value)) {
            continue;
        }
        // Counts the other selectors whose choice the variant shares. With S/Red chosen and M
        // tapped, a sellable M/Blue scores 0 and M/Red, if it existed and were sellable, would
        // have matched above without any search.
        int score = 0;
        for (qsizetype i = 0; i < m_chosenValues.size(); ++i) {
            if (i != index && i < values.size() && m_chosenValues[i]
                && optionValueEquals(*m_chosenValues[i], values[i])) {
                ++score;
            }
        }
        // Strictly higher only: on a tie the earlier variant keeps its place.
        if (score > bestScore) {
            best = &variant;
            bestScore = score;
        }
    }
    // When no sellable variant has the tapped value, the tap still stands and the other choices
    // stay as they were; the status line then explains the result.
    if (best) {
        const QStringList values = variantValues(*best);
        for (qsizetype i = 0; i < std::min(values.size(), m_chosenValues.size()); ++i) {
            m_chosenValues[i] = values[i];
        }
    }
}

std::optional<QString> OptionsSelection::toggleAddon(const AddonGroup& group, const Addon& addon)
{
    std::optional<QString> message;
    QStringList chosen = m_chosenAddonIds.value(group.id);
    // Removal is tested before the limit, so a full group can still be reduced. With a maximum of
    // 2 and two add-ons chosen, tapping a third leaves the list alone and returns the "too many"
    // message, while tapping a chosen one unchecks it.
    if (chosen.contains(addon.id)) {
        chosen.removeAll(addon.id);
    } else if (group.maxSelect > 0 && chosen.size() >= group.maxSelect) {
        message = withGroup(u"addons.error.tooMany"_s, u"max"_s, group.maxSelect, group.name);
    } else {
        chosen.append(addon.id);
    }
    // An empty list is dropped rather than stored, which keeps the map free of groups without a
    // choice.
    if (chosen.isEmpty()) {
        m_chosenAddonIds.remove(group.id);
    } else {
        m_chosenAddonIds.insert(group.id, chosen);
    }
    if (message) {
        m_groupErrors.insert(group.id, *message);
    } else {
        // An accepted tap clears the group's own message; after a failed add, `groupMessage` then
        // falls back to the limits check.
        m_groupErrors.remove(group.id);
    }
    return message;
}

void OptionsSelection::chooseSingleAddon(const AddonGroup& group, const std::optional<QString>& addonId)
{
    const std::optional<QString> current = singleChoice(group);
    const bool clearing = !addonId || (current && *current == *addonId);
    if (clearing) {
        // A required group ignores the clearing tap, so once it has a choice it can only switch to
        // another.
        if (group.minSelect < 1) {
            m_chosenAddonIds.remove(group.id);
        }
    } else {
        m_chosenAddonIds.insert(group.id, {*addonId});
    }
    m_groupErrors.remove(group.id);
}

bool OptionsSelection::isAddonChosen(const AddonGroup& group, const QString& addonId) const
{
    return m_chosenAddonIds.value(group.id).contains(addonId);
}

std::optional<QString> OptionsSelection::singleChoice(const AddonGroup& group) const
{
    const QStringList chosen = m_chosenAddonIds.value(group.id);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.first();
}

std::optional<QString> OptionsSelection::groupError(const AddonGroup& group) const
{
    const auto count = m_chosenAddonIds.value(group.id).size();
    if (count < group.minSelect) {
        return withGroup(u"addons.error.required"_s, u"min"_s, group.minSelect, group.name);
    }
    // The maximum applies only above 0, as in `toggleAddon`.
    if (group.maxSelect > 0 && count > group.maxSelect) {
        return withGroup(u"addons.error.tooMany"_s, u"max"_s, group.maxSelect, group.name);
    }
    return std::nullopt;
}

std::optional<QString> OptionsSelection::groupMessage(const AddonGroup& group) const
{
    // The group's own message wins, because it answers the latest tap; a refused tap on a full
    // group breaks no limit, so `groupError` would give nothing for it.
    if (const auto own = m_groupErrors.constFind(group.id); own != m_groupErrors.cend()) {
        return *own;
    }
    if (m_showAllErrors) {
        return groupError(group);
    }
    return std::nullopt;
}

void OptionsSelection::increaseQuantity()
{
    m_quantity += 1;
}

void OptionsSelection::decreaseQuantity()
{
    // The floor holds the quantity at 1, so a decrease at 1 changes nothing.
    m_quantity = std::max(m_quantity - 1, 1.0);
}

std::optional<qint64> OptionsSelection::basePrice() const
{
    if (!needsVariant()) {
        return m_request.product.salePrice;
    }
    if (const std::optional<ProductVariant> matched = matchedVariant()) {
        return matched->salePrice;
    }
    return std::nullopt;
}

QList<LineAddon> OptionsSelection::chosenAddons() const
{
    QList<LineAddon> result;
    // Walks the request rather than the chosen ids, so the order of taps does not affect the
    // result: choosing the second add-on before the first still lists the first one first.
    // Inactive add-ons are left out, and so out of the price too.
    for (const AddonGroup& group : m_request.addonGroups) {
        const QStringList chosen = m_chosenAddonIds.value(group.id);
        for (const Addon& addon : group.addons) {
            if (addon.isActive && chosen.contains(addon.id)) {
                result.append(LineAddon{addon.id, group.name, addon.name, addon.price});
            }
        }
    }
    return result;
}

std::optional<qint64> OptionsSelection::unitPrice() const
{
    const std::optional<qint64> base = basePrice();
    if (!base) {
        return std::nullopt;
    }
    // With a base of 1000 and add-ons of 150 and 50 the unit price is 1200, and `total` for a
    // quantity of 3 is 3600. Without a matched variant both give none rather than the add-ons
    // alone.
    return *base + sumAddonPrices(chosenAddons());
}

std::optional<qint64> OptionsSelection::total() const
{
    const std::optional<qint64> unit = unitPrice();
    if (!unit) {
        return std::nullopt;
    }
    return roundMinorUnits(double(*unit) * m_quantity);
}

bool OptionsSelection::canAdd() const
{
    if (!needsVariant()) {
        // Stock is only checked for variants; a product sold without one passes here.
        return true;
    }
    const std::optional<ProductVariant> matched = matchedVariant();
    return matched && isAvailable(*matched);
}

std::optional<ProductOptionsResult> OptionsSelection::toResult() const
{
    if (!canAdd() || !(m_quantity > 0)) {
        return std::nullopt;
    }
    // Checks the groups afresh instead of reading m_groupErrors, which only holds messages from
    // refused taps and would miss a required group nobody touched.
    for (const AddonGroup& group : m_request.addonGroups) {
        if (groupError(group)) {
            return std::nullopt;
        }
    }
    return ProductOptionsResult{needsVariant() ? matchedVariant() : std::nullopt, chosenAddons(), m_quantity};
}

std::optional<ProductOptionsResult> OptionsSelection::tryAdd()
{
    std::optional<ProductOptionsResult> result = toResult();
    if (!result) {
        // Stays set for the life of the object, so the messages then follow each later change
        // until the limits are met.
        m_showAllErrors = true;
    }
    return result;
}

} // namespace zavod
