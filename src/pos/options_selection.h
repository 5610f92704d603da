#pragma once

#include "printing/line_addon.h"
#include "products/product_options_request.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// What the product options dialog hands back: the variant (none for a product sold without
// one), snapshots of the chosen add-ons in group and add-on order, and the quantity.
struct ProductOptionsResult {
    std::optional<ProductVariant> variant;
    QList<LineAddon> addons;
    double quantity = 1;

    bool operator==(const ProductOptionsResult&) const = default;
};

// One value selector of the dialog: an option's name and its values in display order.
struct OptionSelector {
    QString title;
    QStringList values;

    bool operator==(const OptionSelector&) const = default;
};

// How a value chip is drawn. An enabled chip that is not compatible is drawn dimmed.
struct ValueChipState {
    bool chosen = false;
    bool available = false; // some sellable variant has the value at that position
    bool compatible = false; // chosen, or some sellable variant fits the other choices with it

    bool operator==(const ValueChipState&) const = default;
};

enum class StatusTone { neutral, success, error };

// The line under the selectors that says what the chosen values give.
struct VariantStatusLine {
    QString text;
    StatusTone tone = StatusTone::neutral;

    bool operator==(const VariantStatusLine&) const = default;
};

// Every rule of the product options dialog over one `ProductOptionsRequest`: the value selectors
// and their preselection, the matched variant, the add-on choices with their group limits and
// messages, the quantity and the prices. The dialog only shows it and forwards taps; it reads no
// database. One per open dialog. UI thread only.
class OptionsSelection {
public:
    explicit OptionsSelection(ProductOptionsRequest request);

    const ProductOptionsRequest& request() const { return m_request; }
    bool needsVariant() const { return m_request.needsVariant(); }
    // No selectors when no variant is needed; otherwise one per option, or a single one listing
    // the variant names when the product has variants but no stored options.
    const QList<OptionSelector>& options() const { return m_options; }
    const QList<std::optional<QString>>& chosenValues() const { return m_chosenValues; }
    // Group id → chosen add-on ids in the order they were chosen; no entry for a group without one.
    const QHash<QString, QStringList>& chosenAddonIds() const { return m_chosenAddonIds; }

    // The first variant, in request order, that fits every chosen value; none while a selector
    // has no value or when no variant is needed.
    std::optional<ProductVariant> matchedVariant() const;
    // Active and with stock above 0.
    static bool isAvailable(const ProductVariant& variant);
    // The variant's values as the selectors read them.
    QStringList variantValues(const ProductVariant& variant) const;

    ValueChipState valueState(int index, const QString& value) const;
    // The price shown beside a chip: only with exactly one selector, the sale price of the first
    // variant whose first value is `value`.
    std::optional<qint64> chipPrice(int index, const QString& value) const;
    VariantStatusLine statusLine() const;

    // Sets the value; when the choices then match no sellable variant, moves the other choices to
    // the sellable variant with this value that fits them best (the earlier one on a tie). A
    // position outside the selectors is ignored.
    void chooseValue(int index, const QString& value);

    // Multi-choice groups: unchecks a chosen add-on, or checks it unless the group already holds
    // its maximum. Returns the message the group then shows of its own (none clears it).
    std::optional<QString> toggleAddon(const AddonGroup& group, const Addon& addon);
    // Single-choice groups: makes the add-on the group's only choice; the chosen one tapped again
    // (or none) clears the group, except in a required group, which keeps its choice.
    void chooseSingleAddon(const AddonGroup& group, const std::optional<QString>& addonId);
    bool isAddonChosen(const AddonGroup& group, const QString& addonId) const;
    // The group's first chosen id: the selected tile of a single-choice group.
    std::optional<QString> singleChoice(const AddonGroup& group) const;
    // The group's limits against its choices: too few, then too many; none when kept.
    std::optional<QString> groupError(const AddonGroup& group) const;
    // What the dialog shows under the group: its own message, else after a failed add its
    // `groupError`.
    std::optional<QString> groupMessage(const AddonGroup& group) const;
    bool showAllErrors() const { return m_showAllErrors; }

    double quantity() const { return m_quantity; }
    void increaseQuantity();
    // Never below 1.
    void decreaseQuantity();
    bool canDecrease() const { return m_quantity > 1; }

    std::optional<qint64> basePrice() const;
    // Snapshots of the chosen active add-ons in group order, then add-on order.
    QList<LineAddon> chosenAddons() const;
    std::optional<qint64> unitPrice() const;
    // unitPrice × quantity, rounded half away from zero.
    std::optional<qint64> total() const;

    bool canAdd() const;
    // The choice when it can be sold and every group keeps its limits; none otherwise.
    std::optional<ProductOptionsResult> toResult() const;
    // `toResult`; when it gives none, every group that breaks its rule shows its message from now
    // on, while the dialog stays open.
    std::optional<ProductOptionsResult> tryAdd();

private:
    bool matches(const ProductVariant& variant, const QList<std::optional<QString>>& chosen) const;
    bool anyAvailable() const;

    ProductOptionsRequest m_request;
    QList<OptionSelector> m_options;
    QList<std::optional<QString>> m_chosenValues;
    double m_quantity = 1;
    QHash<QString, QStringList> m_chosenAddonIds;
    QHash<QString, QString> m_groupErrors;
    bool m_showAllErrors = false;
};

// Equal after trimming and lower-casing both.
bool optionValueEquals(const QString& a, const QString& b);

// The rule line of an add-on group's header; none for a group without limits.
std::optional<QString> addonGroupRuleText(int minSelect, int maxSelect);

} // namespace zavod
