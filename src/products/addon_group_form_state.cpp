/*
 * Holds the editable state of an add-on group form and turns it into a save request. Opening a
 * group converts its limits to a choice rule and its prices to text; saving goes the other way,
 * through field checks, the rule check and price parsing. Rows are addressed by a key that stays
 * with them when they move, and row edits work on a copy of the list that is then assigned back. A
 * save may outlast the form, so the state is checked again after the wait.
 */
#include "products/addon_group_form_state.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "products/addon_repository.h"

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Blank, unreadable or too large input becomes 0, which leaves the verdict to the rule check
// instead of failing here.
int numberOf(const QString& text)
{
    bool ok = false;
    const int value = normalizeDigits(text.trimmed()).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

AddonGroupFormState::AddonGroupFormState(
    AddonGroupFormActions actions, std::optional<AddonGroup> group, QObject* parent)
    : QObject(parent)
    , m_actions(std::move(actions))
    , m_group(std::move(group))
{
    const AddonChoiceRule rule
        = m_group ? addonRuleFromLimits(m_group->minSelect, m_group->maxSelect) : AddonChoiceRule{};
    mode = rule.mode;
    // A limit the rule does not use still gets a starting value, 1 or 2, so switching the mode
    // later shows a filled field.
    minText = QString::number(usesMin(rule.mode) ? rule.min : 1);
    maxText = QString::number(usesMax(rule.mode) ? rule.max : 2);
    QList<AddonFormRow> lines;
    if (m_group) {
        name = m_group->name;
        isActive = m_group->isActive;
        for (const Addon& addon : m_group->addons) {
            AddonFormRow line = newRow();
            line.id = addon.id;
            line.name = addon.name;
            // A free add-on shows an empty price, and `save` reads an empty price as 0, so the
            // value survives opening and saving unchanged.
            line.price = addon.price == 0 ? QString() : formatMoney(addon.price, false);
            line.isActive = addon.isActive;
            lines.append(std::move(line));
        }
    }
    // A new group, or one without add-ons, starts with one blank row to fill in.
    if (lines.isEmpty()) {
        lines.append(newRow());
    }
    rows = std::move(lines);
}

QString AddonGroupFormState::rowNameField(int key)
{
    return u"addon-row-%1-name"_s.arg(key);
}

QString AddonGroupFormState::rowPriceField(int key)
{
    return u"addon-row-%1-price"_s.arg(key);
}

bool AddonGroupFormState::usesMin(AddonRuleMode value)
{
    return value == AddonRuleMode::atLeast || value == AddonRuleMode::between;
}

bool AddonGroupFormState::usesMax(AddonRuleMode value)
{
    return value == AddonRuleMode::upTo || value == AddonRuleMode::between;
}

void AddonGroupFormState::setMode(AddonRuleMode value)
{
    mode = value;
    // The message may concern the rule just replaced, so it goes; the two limit setters do the
    // same.
    errorText = std::nullopt;
}

void AddonGroupFormState::setMinText(const QString& text)
{
    minText = text;
    errorText = std::nullopt;
}

void AddonGroupFormState::setMaxText(const QString& text)
{
    maxText = text;
    errorText = std::nullopt;
}

AddonChoiceRule AddonGroupFormState::ruleFromFields() const
{
    return AddonChoiceRule{mode.value(), numberOf(minText.value()), numberOf(maxText.value())};
}

AddonRuleBadge AddonGroupFormState::ruleBadge() const
{
    const AddonChoiceRule rule = ruleFromFields();
    // A rule with an error has no summary, so the badge shows the error text and sets its flag
    // instead.
    if (const std::optional<QString> error = addonRuleError(rule)) {
        return {*error, true};
    }
    const auto [minSelect, maxSelect] = rule.limits();
    return {addonRuleSummary(minSelect, maxSelect), false};
}

AddonFormRow AddonGroupFormState::newRow()
{
    AddonFormRow line;
    // The counter only goes up, so a removed row's key is not given to a new row, which would
    // otherwise share its field names.
    line.key = ++m_lastKey;
    return line;
}

bool AddonGroupFormState::addRow()
{
    if (!canAddRow()) {
        return false;
    }
    QList<AddonFormRow> lines = rows.value();
    lines.append(newRow());
    rows = std::move(lines);
    return true;
}

void AddonGroupFormState::removeRow(int key)
{
    if (!canRemoveRow()) {
        return;
    }
    QList<AddonFormRow> lines = rows.value();
    // The list is assigned only if a row was removed; an unknown key leaves it alone.
    if (lines.removeIf([key](const AddonFormRow& line) { return line.key == key; }) > 0) {
        rows = std::move(lines);
    }
}

void AddonGroupFormState::moveRow(int key, int step)
{
    QList<AddonFormRow> lines = rows.value();
    const auto found = std::find_if(
        lines.cbegin(), lines.cend(), [key](const AddonFormRow& line) { return line.key == key; });
    if (found == lines.cend()) {
        return;
    }
    const int from = int(found - lines.cbegin());
    const int to = from + step;
    // Moves past either end are ignored: with 3 rows, the last one is at 2, and a step of 1 would
    // lead to 3.
    if (to < 0 || to >= lines.size() || to == from) {
        return;
    }
    lines.move(from, to);
    rows = std::move(lines);
}

void AddonGroupFormState::changeRow(int key, const std::function<void(AddonFormRow&)>& change)
{
    QList<AddonFormRow> lines = rows.value();
    for (AddonFormRow& line : lines) {
        if (line.key == key) {
            change(line);
            // Moving the list away ends the use of `line` and of the loop's range, so the return
            // must follow at once.
            rows = std::move(lines);
            return;
        }
    }
}

void AddonGroupFormState::setRowName(int key, const QString& text)
{
    changeRow(key, [&](AddonFormRow& line) { line.name = text; });
}

void AddonGroupFormState::setRowPrice(int key, const QString& text)
{
    changeRow(key, [&](AddonFormRow& line) { line.price = text; });
}

void AddonGroupFormState::setRowActive(int key, bool active)
{
    changeRow(key, [&](AddonFormRow& line) { line.isActive = active; });
}

FieldErrors AddonGroupFormState::validate() const
{
    FieldErrors errors;
    const QString nameLabel = trKey(u"products.addonForm.nameField"_s);
    std::optional<QString> nameError = validateRequired(name.value(), nameLabel);
    // Length is checked only once the name is known to be present, so a field reports one problem
    // at a time.
    if (!nameError) {
        nameError = validateMaxLength(name.value(), kMaxNameLength, nameLabel);
    }
    errors.set(QString::fromUtf16(kNameField), nameError);
    const QString optionLabel = trKey(u"products.addonForm.optionName"_s);
    const QString priceLabel = trKey(u"products.addonForm.optionPrice"_s);
    for (const AddonFormRow& line : rows.value()) {
        std::optional<QString> lineError = validateRequired(line.name, optionLabel);
        if (!lineError) {
            lineError = validateMaxLength(line.name, kMaxNameLength, optionLabel);
        }
        // Errors are stored under names made from the row's key, not its position, so they stay
        // with the row when it moves.
        errors.set(rowNameField(line.key), lineError);
        errors.set(rowPriceField(line.key), validateAmount(line.price, priceLabel));
    }
    return errors;
}

QCoro::Task<bool> AddonGroupFormState::save()
{
    errorText = std::nullopt;
    const FieldErrors errors = validate();
    fieldErrors = errors;
    if (!errors.isValid()) {
        co_return false;
    }
    // The rule is checked only after the fields pass, and its error goes to the form's general
    // message because it belongs to no single field.
    const AddonChoiceRule rule = ruleFromFields();
    if (const std::optional<QString> ruleError = addonRuleError(rule)) {
        errorText = ruleError;
        co_return false;
    }
    QList<AddonDraft> drafts;
    for (const AddonFormRow& line : rows.value()) {
        const QString lineName = line.name.trimmed();
        const QString price = line.price.trimmed();
        qint64 amount = 0;
        // A blank price means free and skips parsing. Text that `parseMoney` still refuses stops
        // the save with a message naming the add-on.
        if (!price.isEmpty()) {
            try {
                amount = parseMoney(price);
            } catch (const ValidationException&) {
                errorText = trKey(u"products.addonForm.error.price"_s, {{u"name"_s, lineName}});
                co_return false;
            }
        }
        drafts.append(AddonDraft{line.id, lineName, amount, line.isActive});
    }
    const auto [minSelect, maxSelect] = rule.limits();
    // The screen behind the form is gone, so nothing is stored and no message is set.
    if (!m_actions.context) {
        co_return false;
    }
    QPointer<AddonGroupFormState> self(this);
    // Set after the last early refusal, so none of those returns can leave the form marked as
    // saving.
    saving = true;
    const AddonGroupSaveResult result
        = co_await m_actions.save(AddonGroupInput{m_group ? std::optional(m_group->id) : std::nullopt,
            name.value(), minSelect, maxSelect, std::move(drafts), isActive.value()});
    // The form may be destroyed during the wait. The members must not be touched then, so this
    // test comes before any of them is used.
    if (!stillAlive(self)) {
        co_return false;
    }
    saving = false;
    if (result.group) {
        m_saved = result.group;
        co_return true;
    }
    // When the result holds neither group nor error, this leaves the message empty and the save
    // still counts as not done.
    errorText = result.error;
    co_return false;
}

} // namespace zavod
