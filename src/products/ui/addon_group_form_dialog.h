#pragma once

#include "core/ui/form_dialog.h"
#include "products/addon_group.h"
#include "products/addon_rule.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zavod {

class AddonGroupFormState;
class AppButton;
class FieldErrorText;
class FilterChip;
class FormErrorBanner;
class LabeledField;
class OptionValueInput;
class ProductsController;
class SettingsSwitchTile;
class ToggleSwitch;
class TooltipIconButton;

// Creates an add-on group or edits one: its name, its choice rule, its add-ons in order with
// their prices and active flags, and whether a stored group is active. Saves through the
// products controller and closes with the stored group; a refused save stays open with
// everything typed and the reason in the banner. A click outside does not close it.
class AddonGroupFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 620;

    AddonGroupFormDialog(ProductsController* controller, std::optional<AddonGroup> group, QWidget* parent);

    // Opens the dialog over `parent` and gives the stored group, or none when it was cancelled.
    static QCoro::Task<std::optional<AddonGroup>> run(
        ProductsController* controller, std::optional<AddonGroup> group, QWidget* parent);

    AddonGroupFormState& state() const { return *m_state; }
    LabeledField* nameField() const { return m_name; }
    FilterChip* modeChip(AddonRuleMode mode) const { return m_modes.value(mode); }
    LabeledField* minField() const { return m_min; }
    LabeledField* maxField() const { return m_max; }
    QLabel* ruleBadge() const { return m_badge; }
    AppButton* addRowButton() const { return m_addRow; }
    FormErrorBanner* errorBanner() const { return m_banner; }
    SettingsSwitchTile* groupActiveSwitch() const { return m_groupActive; }

    // The widgets of the add-on line at `index`, or null.
    struct RowWidgets {
        QWidget* line = nullptr;
        OptionValueInput* name = nullptr;
        OptionValueInput* price = nullptr;
        ToggleSwitch* active = nullptr;
        TooltipIconButton* moveUp = nullptr;
        TooltipIconButton* moveDown = nullptr;
        TooltipIconButton* remove = nullptr;
        FieldErrorText* message = nullptr;
    };
    int shownRowCount() const { return int(m_rowWidgets.size()); }
    const RowWidgets* row(int index) const;

private:
    QWidget* buildRuleEditor();
    QWidget* buildRowsSection();
    RowWidgets buildRow(int index, int count, int key);
    void renderRule();
    void renderRows();
    void renderRowErrors();
    // "New add-on": the line is added and its name field takes the focus.
    void addRowAndFocus();
    void renderError();

    AddonGroupFormState* m_state;
    LabeledField* m_name;
    QMap<AddonRuleMode, FilterChip*> m_modes;
    QWidget* m_numbers = nullptr;
    LabeledField* m_min = nullptr;
    LabeledField* m_max = nullptr;
    QLabel* m_badge = nullptr;
    AppButton* m_addRow = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QList<int> m_shownKeys;
    std::vector<RowWidgets> m_rowWidgets;
    SettingsSwitchTile* m_groupActive = nullptr;
    FormErrorBanner* m_banner;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
