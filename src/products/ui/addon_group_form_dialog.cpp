/*
 * Builds the dialog that creates or edits an add-on group and keeps its widgets in step with an
 * AddonGroupFormState. Edits go from the widgets into the state, whose properties notify the
 * render methods, and these bring the widgets up to date. Option rows are known by a key and not
 * by their position, so handlers and error lookups still mean the same row after a move. The
 * constructor builds the widgets first, then installs the watches and then renders once, because
 * rendering touches widgets from each section.
 */
#include "products/ui/addon_group_form_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/field_error_text.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "products/addon_group_form_state.h"
#include "products/products_controller.h"
#include "products/ui/form_error_banner.h"
#include "products/ui/form_hint_note.h"
#include "products/ui/option_value_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 14;
constexpr int kPriceWidth = 120;
constexpr int kActiveWidth = 64;
// Space kept free in the heading line for the three buttons that end each row, 102 in all, so that
// the headings stand above their inputs.
constexpr int kButtonsWidth = 3 * 34;

// A rule chip: the mode it sets and the translation key of its label. The key is a plain UTF-16
// literal so that the tables can be constexpr; it becomes a QString when the chip is built.
struct ModeChoice {
    AddonRuleMode mode;
    const char16_t* key;
};

constexpr ModeChoice kOptionalModes[] = {
    {AddonRuleMode::any, u"products.addonForm.mode.any"},
    {AddonRuleMode::atMostOne, u"products.addonForm.mode.atMostOne"},
    {AddonRuleMode::upTo, u"products.addonForm.mode.upTo"},
};
constexpr ModeChoice kRequiredModes[] = {
    {AddonRuleMode::exactlyOne, u"products.addonForm.mode.exactlyOne"},
    {AddonRuleMode::atLeast, u"products.addonForm.mode.atLeast"},
    {AddonRuleMode::between, u"products.addonForm.mode.between"},
};

QLabel* heading(const QString& text)
{
    const AppTheme& theme = activeTheme();
    auto* label = new QLabel(text);
    label->setFont(theme.font(14, QFont::DemiBold));
    return label;
}

QLabel* columnHead(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(12, QFont::Medium));
    setStyleRole(label, u"muted"_s);
    return label;
}

} // namespace

// `group` is tested for the title in the base initializer, which runs before the value is moved
// into the state. Without a controller the state gets default-constructed actions.
AddonGroupFormDialog::AddonGroupFormDialog(
    ProductsController* controller, std::optional<AddonGroup> group, QWidget* parent)
    : FormDialog(trKey(group ? u"products.addonForm.editTitle"_s : u"products.addonForm.newTitle"_s), parent)
    , m_state(new AddonGroupFormState(
          controller ? controller->addonGroups().addonGroupFormActions() : AddonGroupFormActions{},
          std::move(group), this))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);

    m_name = registerField(QString::fromUtf16(AddonGroupFormState::kNameField),
        new LabeledField(trKey(u"products.addonForm.name"_s)));
    m_name->setHint(trKey(u"products.addonForm.nameHint"_s));
    m_name->setDirectionFollowsText(true);
    // The stored name is filled in before the signal is connected, so setting it cannot run the
    // edit handler.
    m_name->setText(m_state->name.value());
    connect(m_name, &LabeledField::textEdited, this, [this](const QString& text) { m_state->name = text; });
    column->addWidget(m_name);
    column->addWidget(buildRuleEditor());
    column->addWidget(buildRowsSection());

    // A form for a new group has no active switch; the value the state starts with stands.
    if (m_state->isEditing()) {
        m_groupActive = new SettingsSwitchTile(
            trKey(u"products.addonForm.groupActive"_s), trKey(u"products.addonForm.groupActiveHelp"_s));
        m_groupActive->setOn(m_state->isActive.value());
        connect(
            m_groupActive, &SettingsSwitchTile::switched, this, [this](bool on) { m_state->isActive = on; });
        column->addWidget(m_groupActive);
    }

    m_banner = new FormErrorBanner;
    content()->addSpacing(8);
    content()->addWidget(m_banner);

    addButtonRow(trKey(m_state->isEditing() ? u"products.form.save"_s : u"products.form.create"_s),
        trKey(u"products.form.cancel"_s));
    setSave(controller, [this] { return m_state->save(); });

    // A Qt property notifier stops observing when it is destroyed, so the watches live in
    // m_watches. addNotifier does not call its function on registration, which is why the render
    // methods are also called once by hand below.
    m_watches.push_back(m_state->mode.addNotifier([this] { renderRule(); }));
    m_watches.push_back(m_state->minText.addNotifier([this] { renderRule(); }));
    m_watches.push_back(m_state->maxText.addNotifier([this] { renderRule(); }));
    m_watches.push_back(m_state->rows.addNotifier([this] { renderRows(); }));
    m_watches.push_back(m_state->fieldErrors.addNotifier([this] {
        // Only the name's error goes to the registered field, as an empty optional when there is
        // none. Errors of option rows have keys of their own and are shown by renderRowErrors.
        showFieldErrors(FieldErrors{{QString::fromUtf16(AddonGroupFormState::kNameField),
            m_state->fieldErrors.value().error(QString::fromUtf16(AddonGroupFormState::kNameField))}});
        renderRowErrors();
    }));
    m_watches.push_back(m_state->errorText.addNotifier([this] { renderError(); }));
    renderRule();
    renderRows();
    renderError();
    reserveMessageSpace(1);
}

QCoro::Task<std::optional<AddonGroup>> AddonGroupFormDialog::run(
    ProductsController* controller, std::optional<AddonGroup> group, QWidget* parent)
{
    // The dialog may be destroyed while this coroutine waits, for instance together with its
    // parent. The QPointer is then null and the result is empty, as it is when the state holds no
    // saved group.
    QPointer<AddonGroupFormDialog> dialog = new AddonGroupFormDialog(controller, std::move(group), parent);
    co_await awaitDialog(dialog.data());
    std::optional<AddonGroup> stored;
    if (dialog) {
        stored = dialog->state().savedGroup();
        dialog->deleteLater();
    }
    co_return stored;
}

// Creates the mode chips, the two number fields and the badge. It checks no chip, hides no field
// and leaves the badge blank: renderRule does that and has to run once afterwards.
QWidget* AddonGroupFormDialog::buildRuleEditor()
{
    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(trKey(u"products.addonForm.ruleTitle"_s)));
    // The tables are taken by reference as arrays, so their length is kept and the loop needs no
    // count. Each chip is also stored under its mode, which is how renderRule finds the one to
    // check.
    auto addChoices = [&](const QString& label, const auto& choices) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* title = columnHead(label);
        title->setMinimumWidth(90);
        line->addWidget(title);
        for (const ModeChoice& choice : choices) {
            auto* chip = new FilterChip(trKey(QString::fromUtf16(choice.key)));
            chip->setCheckable(true);
            const AddonRuleMode mode = choice.mode;
            connect(chip, &FilterChip::clicked, this, [this, mode] { m_state->setMode(mode); });
            m_modes.insert(mode, chip);
            line->addWidget(chip);
        }
        line->addStretch(1);
        column->addLayout(line);
    };
    addChoices(trKey(u"addons.optional"_s), kOptionalModes);
    addChoices(trKey(u"addons.required"_s), kRequiredModes);

    m_numbers = new QWidget;
    auto* numbers = new QHBoxLayout(m_numbers);
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->setSpacing(12);
    m_min = new LabeledField(trKey(u"products.addonForm.min"_s));
    m_max = new LabeledField(trKey(u"products.addonForm.max"_s));
    for (LabeledField* number : {m_min, m_max}) {
        number->setNumeric(true);
        number->setFixedWidth(140);
        numbers->addWidget(number, 0, Qt::AlignTop);
    }
    numbers->addStretch(1);
    m_min->setText(m_state->minText.value());
    m_max->setText(m_state->maxText.value());
    connect(
        m_min, &LabeledField::textEdited, this, [this](const QString& text) { m_state->setMinText(text); });
    connect(
        m_max, &LabeledField::textEdited, this, [this](const QString& text) { m_state->setMaxText(text); });
    column->addWidget(m_numbers);

    m_badge = new QLabel;
    // The style sheet set in renderRule selects the label by this name, so the two have to change
    // together.
    m_badge->setObjectName(u"addonRuleBadge"_s);
    // A maximum width policy keeps the coloured badge as wide as its text instead of letting it
    // fill the column.
    m_badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(m_badge, 0, Qt::AlignLeading);
    return editor;
}

// Builds the frame of the option list: the title with the add button, the column headings and an
// empty column that renderRows fills. The headings use the same spacing and fixed widths as the
// rows of buildRow; changing one side alone puts them out of line.
QWidget* AddonGroupFormDialog::buildRowsSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(heading(trKey(u"addons.title"_s)));
    top->addStretch(1);
    m_addRow = new AppButton(trKey(u"products.addonForm.addOption"_s), AppButtonVariant::text);
    m_addRow->setGlyph(IconGlyph::add);
    top->addWidget(m_addRow);
    column->addLayout(top);

    auto* heads = new QHBoxLayout;
    heads->setSpacing(8);
    heads->addWidget(columnHead(trKey(u"products.addonForm.optionName"_s)), 1);
    auto* price = columnHead(trKey(u"products.addonForm.optionPrice"_s));
    price->setFixedWidth(kPriceWidth);
    heads->addWidget(price);
    auto* active = columnHead(trKey(u"variants.active"_s));
    active->setFixedWidth(kActiveWidth);
    heads->addWidget(active);
    heads->addSpacing(kButtonsWidth);
    column->addLayout(heads);

    auto* rows = new QWidget;
    m_rowsColumn = new QVBoxLayout(rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(4);
    column->addWidget(rows);
    column->addWidget(new FormHintNote(trKey(u"products.addonForm.priceHelp"_s), IconGlyph::info, false));
    return section;
}

// Builds the widgets of one option row. `index` and `count` only decide which buttons act, while
// `key` is what the handlers capture and has to belong to a row now in the state, as the values
// are read from it. They are read once; after that, typing flows from the inputs to the state.
AddonGroupFormDialog::RowWidgets AddonGroupFormDialog::buildRow(int index, int count, int key)
{
    const AddonFormRow* data = nullptr;
    for (const AddonFormRow& each : m_state->rows.value()) {
        if (each.key == key) {
            data = &each;
        }
    }
    RowWidgets shown;
    shown.line = new QWidget;
    shown.line->setObjectName(u"addon-row-%1"_s.arg(key));
    auto* column = new QVBoxLayout(shown.line);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    shown.name = new OptionValueInput(trKey(u"products.addonForm.optionNameHint"_s));
    shown.name->setText(data->name);
    shown.name->setOnChange([this, key](const QString& text) { m_state->setRowName(key, text); });
    shown.price = new OptionValueInput(trKey(u"addons.free"_s));
    shown.price->setNumeric(true);
    shown.price->setFixedWidth(kPriceWidth);
    shown.price->setText(data->price);
    shown.price->setOnChange([this, key](const QString& text) { m_state->setRowPrice(key, text); });
    shown.active = new ToggleSwitch;
    shown.active->setChecked(data->isActive);
    connect(
        shown.active, &ToggleSwitch::toggled, this, [this, key](bool on) { m_state->setRowActive(key, on); });
    auto* activeHolder = new QWidget;
    activeHolder->setFixedWidth(kActiveWidth);
    auto* activeLine = new QHBoxLayout(activeHolder);
    activeLine->setContentsMargins(0, 0, 0, 0);
    activeLine->addWidget(shown.active, 0, Qt::AlignLeading | Qt::AlignVCenter);

    shown.moveUp = new TooltipIconButton(IconGlyph::chevronUp, trKey(u"products.common.moveUp"_s));
    shown.moveDown = new TooltipIconButton(IconGlyph::chevronDown, trKey(u"products.common.moveDown"_s));
    shown.remove = new TooltipIconButton(IconGlyph::close, trKey(u"products.addonForm.removeOption"_s));
    shown.remove->setColor(activeTheme().scheme.error);
    // An empty function leaves a button without an action. The first row cannot move up, the last
    // cannot move down, and a sole row cannot be removed. Of three rows, index 0 gets down and
    // remove, index 1 all three, and index 2 up and remove.
    shown.moveUp->setAction(index > 0 ? std::function<void()>([this, key] { m_state->moveRow(key, -1); })
                                      : std::function<void()>());
    shown.moveDown->setAction(index + 1 < count
            ? std::function<void()>([this, key] { m_state->moveRow(key, 1); })
            : std::function<void()>());
    shown.remove->setAction(count > 1 ? std::function<void()>([this, key] { m_state->removeRow(key); })
                                      : std::function<void()>());

    line->addWidget(shown.name, 1);
    line->addWidget(shown.price);
    line->addWidget(activeHolder);
    line->addWidget(shown.moveUp);
    line->addWidget(shown.moveDown);
    line->addWidget(shown.remove);
    column->addLayout(line);
    // One message line serves both inputs. It starts out tied to the name, and renderRowErrors
    // ties it to the price when only the price is wrong.
    shown.message = new FieldErrorText(shown.name);
    column->addWidget(shown.message);
    return shown;
}

// Brings the chips, number fields and badge in line with the state. It runs when the mode or
// either limit changes, so the badge follows the typing.
void AddonGroupFormDialog::renderRule()
{
    const AddonRuleMode mode = m_state->mode.value();
    // Every chip is set, not just the new one, so that the chip chosen before loses its mark.
    for (auto it = m_modes.cbegin(); it != m_modes.cend(); ++it) {
        it.value()->setChecked(it.key() == mode);
    }
    const bool usesMin = AddonGroupFormState::usesMin(mode);
    const bool usesMax = AddonGroupFormState::usesMax(mode);
    m_min->setVisible(usesMin);
    m_max->setVisible(usesMax);
    m_numbers->setVisible(usesMin || usesMax);
    // When the change came from typing, the field already holds this text. Writing only on a
    // difference leaves the field alone while the user is in it.
    if (m_min->text() != m_state->minText.value()) {
        m_min->setText(m_state->minText.value());
    }
    if (m_max->text() != m_state->maxText.value()) {
        m_max->setText(m_state->maxText.value());
    }
    const AddonRuleBadge badge = m_state->ruleBadge();
    const ColorScheme& scheme = activeTheme().scheme;
    m_badge->setText(badge.text);
    m_badge->setProperty("error", badge.isError);
    m_badge->setStyleSheet(
        u"QLabel#addonRuleBadge { color: %1; background: %2; border-radius: 8px; "
        "padding: 4px 10px; font-weight: 600; }"_s.arg(
            cssColor(badge.isError ? scheme.onErrorContainer : scheme.onSecondaryContainer),
            cssColor(badge.isError ? scheme.errorContainer : scheme.secondaryContainer)));
    // Number fields may have appeared or vanished above, which changes the height the form needs.
    fitToWindow();
}

// Compares the keys of the state's rows with the keys on screen and rebuilds the lines when they
// differ. If 1, 2, 3 are shown, a removal giving 1, 3 and a move giving 2, 1, 3 both rebuild; an
// edited price keeps 1, 2, 3 and returns early.
void AddonGroupFormDialog::renderRows()
{
    const QList<AddonFormRow> rows = m_state->rows.value();
    QList<int> keys;
    for (const AddonFormRow& each : rows) {
        keys << each.key;
    }
    // The line is added after the press: adding may take the button's action away.
    m_addRow->setOnPressed(m_state->canAddRow()
            ? std::function<void()>([this] { QTimer::singleShot(0, this, [this] { addRowAndFocus(); }); })
            : std::function<void()>());
    // Typing changes a line's values but not the lines: the fields being typed in stay.
    if (keys == m_shownKeys) {
        return;
    }
    // m_shownKeys and m_rowWidgets run in parallel: the same index means the same line in both.
    // renderRowErrors relies on this, so they are only replaced together.
    m_shownKeys = keys;
    for (RowWidgets& old : m_rowWidgets) {
        m_rowsColumn->removeWidget(old.line);
        // deleteLater leaves the widget alive for a while, so it is hidden at once and does not
        // show beside its replacement.
        old.line->hide();
        // Released once the next frame is drawn: a removed line may hold the focus or be inside
        // the click that removed it.
        old.line->deleteLater();
    }
    m_rowWidgets.clear();
    // Lines whose row did not change are built anew as well, because their buttons depend on
    // position and count. Adding a second row, for example, gives the first one its remove and
    // move-down actions.
    for (int index = 0; index < keys.size(); ++index) {
        RowWidgets shown = buildRow(index, int(keys.size()), keys[index]);
        m_rowsColumn->addWidget(shown.line);
        m_rowWidgets.push_back(shown);
    }
    // The new widgets carry no error marks, so errors still held by the state are put on them
    // again.
    renderRowErrors();
}

// Counts on the rows notifier having run renderRows by the time addRow() returns, so that the last
// entry of m_rowWidgets is the new line.
void AddonGroupFormDialog::addRowAndFocus()
{
    m_state->addRow();
    // Typing goes on in the new line, not in the field that had the focus (the group's name).
    if (!m_rowWidgets.empty()) {
        // The lines may be rebuilt before the timer fires. The QPointer is null once the input is
        // destroyed, and the scrolling is then skipped.
        QPointer<OptionValueInput> name = m_rowWidgets.back().name;
        name->setFocus(Qt::OtherFocusReason);
        // Once the form has laid the new line out, so that all of it comes into view.
        QTimer::singleShot(0, this, [this, name] {
            if (name) {
                bringIntoView(name);
            }
        });
    }
}

// Shows the state's errors on the option rows, looked up by each row's key. If both name and price
// are wrong, both inputs are marked but the message is the name's; the price's message shows when
// the name has no error. Rows without an error get an empty optional, which replaces the message
// set earlier.
void AddonGroupFormDialog::renderRowErrors()
{
    const FieldErrors& errors = m_state->fieldErrors.value();
    for (int index = 0; index < int(m_rowWidgets.size()); ++index) {
        const RowWidgets& shown = m_rowWidgets[size_t(index)];
        const int key = m_shownKeys[index];
        const std::optional<QString> nameError = errors.error(AddonGroupFormState::rowNameField(key));
        const std::optional<QString> priceError = errors.error(AddonGroupFormState::rowPriceField(key));
        shown.name->setError(nameError.has_value());
        shown.price->setError(priceError.has_value());
        shown.message->setInput(nameError ? static_cast<QWidget*>(shown.name) : shown.price);
        shown.message->setError(nameError ? nameError : priceError);
    }
    fitToWindow();
}

void AddonGroupFormDialog::renderError()
{
    m_banner->setMessage(m_state->errorText.value().value_or(QString()));
    fitToWindow();
}

// Null for an index outside the shown lines. The pointer leads into m_rowWidgets, so it holds only
// until renderRows next rebuilds them.
const AddonGroupFormDialog::RowWidgets* AddonGroupFormDialog::row(int index) const
{
    return index >= 0 && index < int(m_rowWidgets.size()) ? &m_rowWidgets[size_t(index)] : nullptr;
}

} // namespace zavod
