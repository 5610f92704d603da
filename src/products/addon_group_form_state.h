#pragma once

#include "core/field_errors.h"
#include "products/addon_group.h"
#include "products/addon_group_form_actions.h"
#include "products/addon_rule.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// One add-on line of the group form; `key` tells the lines apart while the form is open.
struct AddonFormRow {
    int key = 0;
    std::optional<QString> id; // none for an add-on not stored yet
    QString name;
    QString price; // as typed; empty is free
    bool isActive = true;

    bool operator==(const AddonFormRow&) const = default;
};

// The summary under the rule choice: the rule as a customer reads it, or why it cannot be saved.
struct AddonRuleBadge {
    QString text;
    bool isError = false;
};

// The state of one open add-on group form: the name, the choice rule (a mode and the two numbers
// as typed), the add-on lines in order, the active flag of a stored group, and the save with its
// outcome. The dialog shows these values and writes what the user changes into them. UI thread.
class AddonGroupFormState : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 50;
    static constexpr int kMaxNameLength = 60;
    static constexpr char16_t kNameField[] = u"name";

    // `group` is none for a new group.
    AddonGroupFormState(
        AddonGroupFormActions actions, std::optional<AddonGroup> group, QObject* parent = nullptr);

    // The field names a line's checks report under: "addon-row-<key>-name" and "…-price".
    static QString rowNameField(int key);
    static QString rowPriceField(int key);

    QProperty<QString> name;
    QProperty<AddonRuleMode> mode{AddonRuleMode::any};
    QProperty<QString> minText;
    QProperty<QString> maxText;
    QProperty<bool> isActive{true};
    QProperty<QList<AddonFormRow>> rows;
    // The messages of the last save's field checks.
    QProperty<FieldErrors> fieldErrors;
    // What stopped the last save; shown in the banner.
    QProperty<std::optional<QString>> errorText;
    QProperty<bool> saving{false};

    bool isEditing() const { return m_group.has_value(); }
    const std::optional<AddonGroup>& group() const { return m_group; }
    // The group the save stored; none until a save succeeded.
    const std::optional<AddonGroup>& savedGroup() const { return m_saved; }

    // --- the rule; each change clears the banner ---
    void setMode(AddonRuleMode value);
    void setMinText(const QString& text);
    void setMaxText(const QString& text);
    // The chosen mode with the two numbers as typed: trimmed, digits of any script, 0 when blank
    // or unreadable.
    AddonChoiceRule ruleFromFields() const;
    AddonRuleBadge ruleBadge() const;
    // The mode uses the minimum or the maximum number.
    static bool usesMin(AddonRuleMode mode);
    static bool usesMax(AddonRuleMode mode);

    // --- the lines ---
    bool canAddRow() const { return rows.value().size() < kMaxRows; }
    bool canRemoveRow() const { return rows.value().size() > 1; }
    // Appends an empty active line while there are fewer than 50; false otherwise.
    bool addRow();
    // The last line stays.
    void removeRow(int key);
    // Moves the line by `step` places (-1 up, +1 down) when the new place lies inside the list.
    void moveRow(int key, int step);
    void setRowName(int key, const QString& text);
    void setRowPrice(int key, const QString& text);
    void setRowActive(int key, bool active);

    // The field checks of the name and of every line, by the field names above.
    FieldErrors validate() const;
    // Checks the fields, the rule and the prices, then saves through its actions. True when
    // the group was stored (`savedGroup`); otherwise the field messages or the banner say why
    // (neither, when the save was refused and told the user itself).
    QCoro::Task<bool> save();

private:
    void changeRow(int key, const std::function<void(AddonFormRow&)>& change);
    AddonFormRow newRow();

    AddonGroupFormActions m_actions;
    std::optional<AddonGroup> m_group;
    std::optional<AddonGroup> m_saved;
    int m_lastKey = 0;
};

} // namespace zavod
