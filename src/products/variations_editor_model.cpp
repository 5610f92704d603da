/*
 * Keeps the editing state of a product's options and the variant rows built from them. Edits to
 * the options do not touch the set of rows: they raise a revision counter, and the rows stay stale
 * until a regeneration pairs each combination with an existing row or a fresh one. Rows point at
 * options by integer key, so renaming or moving an option does not break the link. Rows that match
 * no combination are parked in a second list, from which a later regeneration can take them back
 * with their id and typed texts.
 */
#include "products/variations_editor_model.h"

#include "core/errors.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "products/variations_editor_parts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zavod {

using namespace Qt::StringLiterals;

using variations_editor::message;
using variations_editor::noOptionsMessage;
using variations_editor::noValuesMessage;
using variations_editor::sameValues;
using variations_editor::tooManyVariantsMessage;
using variations_editor::typedQuantity;

// The result becomes part of translation keys, so changing a string here means changing those keys
// too. There is no default branch, which lets compilers that check enum switches point out a
// preset added without a name.
QString variationPresetName(VariationPreset preset)
{
    switch (preset) {
    case VariationPreset::size:
        return u"size"_s;
    case VariationPreset::portion:
        return u"portion"_s;
    case VariationPreset::weight:
        return u"weight"_s;
    case VariationPreset::flavor:
        return u"flavor"_s;
    case VariationPreset::pieces:
        return u"pieces"_s;
    }
    // Reached only for a value outside the enumerators; the result is then a null string.
    return {};
}

QString variationPresetText(VariationPreset preset)
{
    return u"VariationPreset."_s + variationPresetName(preset);
}

QString presetOptionName(VariationPreset preset)
{
    return trKey(u"products.variations.preset."_s + variationPresetName(preset) + u".name"_s);
}

// The translation holds the values as one string separated by "|". Pieces are trimmed and blank
// ones dropped, so "S| M||L" gives S, M, L.
QStringList presetValues(VariationPreset preset)
{
    QStringList values;
    const QString list = trKey(u"products.variations.preset."_s + variationPresetName(preset) + u".values"_s);
    for (const QString& piece : list.split(u'|')) {
        if (const QString value = piece.trimmed(); !value.isEmpty()) {
            values << value;
        }
    }
    return values;
}

// Used for comparing only; the spelling that was entered is what gets stored. Spaces inside the
// text count, so "Extra Large" written with one space and with two are different values.
QString normalizeVariationText(const QString& text)
{
    return text.trimmed().toLower();
}

// No value means that the row does not know the option, for instance because the option was added
// after the row was generated. findReusableRow treats that case differently from a value that
// differs.
std::optional<QString> VariantRow::valueFor(int optionKey) const
{
    for (const auto& [heldKey, value] : values) {
        if (heldKey == optionKey) {
            return value;
        }
    }
    return std::nullopt;
}

VariationsEditorModel::VariationsEditorModel(QObject* parent)
    : QObject(parent)
{
}

VariationsEditorModel* VariationsEditorModel::fromProduct(
    const QList<ProductOption>& options, const QList<ProductVariant>& variants, QObject* parent)
{
    auto* model = new VariationsEditorModel(parent);
    model->load(options, variants);
    return model;
}

// Replaces the whole state with the stored one. Position i in a variant's optionValues belongs to
// option i, and from here on that position is replaced by the option's key.
void VariationsEditorModel::load(const QList<ProductOption>& options, const QList<ProductVariant>& variants)
{
    m_options.clear();
    m_rows.clear();
    m_setAside.clear();
    for (const ProductOption& option : options) {
        // Options and rows draw their keys from one counter, which loading does not reset, so a
        // key from before a reload is not handed out again.
        m_options.append(OptionRow{takeKey(), option.name, option.values});
    }
    // Active variants first, so that an active and an inactive one with the same combination
    // end as the active one shown.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        if (variants[i].isActive) {
            order << i;
        }
    }
    for (qsizetype i = 0; i < variants.size(); ++i) {
        if (!variants[i].isActive) {
            order << i;
        }
    }
    QList<std::pair<qsizetype, VariantRow>> retained;
    QSet<QString> seen;
    for (const qsizetype index : std::as_const(order)) {
        const ProductVariant& variant = variants[index];
        // With a different number of values the pairing by position would have no meaning.
        if (m_options.isEmpty() || variant.optionValues.size() != m_options.size()) {
            continue;
        }
        VariantRow row;
        bool fits = true;
        QStringList keyParts;
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            const OptionRow& option = m_options[i];
            // The value is matched without regard to case or outer spaces, and the row then takes
            // the option's own spelling: a variant stored as "red " under an option listing "Red"
            // shows "Red".
            const QString wanted = normalizeVariationText(variant.optionValues[i]);
            QString value = variant.optionValues[i];
            const auto own = std::find_if(option.values.cbegin(), option.values.cend(),
                [&](const QString& held) { return normalizeVariationText(held) == wanted; });
            if (own != option.values.cend()) {
                value = *own;
            } else {
                // The variant uses a value that the option no longer lists. It keeps its stored
                // spelling, so it can match again if that value is added back.
                fits = false;
            }
            row.values.append({option.key, value});
            keyParts << normalizeVariationText(value);
        }
        row.key = takeKey();
        row.id = variant.id;
        row.priceText = formatMoney(variant.salePrice, false);
        row.costText = formatMoney(variant.costPrice, false);
        row.barcodeText = variant.barcode.value_or(QString());
        row.active = variant.isActive;
        row.storedActive = variant.isActive;
        row.stock = variant.stockQty;
        // A null character between the parts keeps different combinations apart: "ab" with "c" and
        // "a" with "bc" would be the same key if simply concatenated.
        const QString combinationKey = keyParts.join(QChar(0));
        if (fits && !seen.contains(combinationKey)) {
            seen.insert(combinationKey);
            retained.append({index, row});
        } else if (!variant.isActive) {
            // Marks the row as switched off only because it was set aside. A stored inactive
            // variant that fits is shown instead, without this mark, and stays off through a
            // regeneration.
            row.revive = true;
            m_setAside.append(row);
        }
    }
    // Undoes the active-first order of the pass above, so the rows appear in the order in which
    // the variants were given.
    std::stable_sort(retained.begin(), retained.end(),
        [](const auto& left, const auto& right) { return left.first < right.first; });
    for (const auto& [index, row] : std::as_const(retained)) {
        m_rows.append(row);
    }
    m_enabled = !m_options.isEmpty();
    m_hadStored = !m_options.isEmpty();
    m_dirty = false;
    // The loaded rows count as matching the options, so isStale is false until an option changes.
    m_generatedRevision = m_optionsRevision;
    Q_EMIT changed();
}

const OptionRow* VariationsEditorModel::optionRow(int key) const
{
    return const_cast<VariationsEditorModel*>(this)->findOption(key);
}

const VariantRow* VariationsEditorModel::variantRow(int key) const
{
    return const_cast<VariationsEditorModel*>(this)->findRow(key);
}

// The pointer leads into m_options and is good only until that list changes. Looping over the
// non-const list detaches it first if it is shared, so an edit through the pointer does not reach
// copies that callers hold.
OptionRow* VariationsEditorModel::findOption(int key)
{
    for (OptionRow& option : m_options) {
        if (option.key == key) {
            return &option;
        }
    }
    return nullptr;
}

// Searches the shown rows only; the key of a set-aside row gives null, so the row setters ignore
// it.
VariantRow* VariationsEditorModel::findRow(int key)
{
    for (VariantRow& row : m_rows) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

// For changes that can alter the combinations or their order. The raised revision makes the rows
// stale until regenerateRows or a load brings the two numbers together again.
void VariationsEditorModel::markOptionsChanged()
{
    ++m_optionsRevision;
    m_dirty = true;
    Q_EMIT changed();
}

void VariationsEditorModel::setEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    m_dirty = true;
    Q_EMIT changed();
}

// Each piece is compared with the values held so far, including those added earlier in the same
// call: "S", "s", "M" into an empty option adds S and M and returns 2. Once 30 values are held,
// the remaining pieces are skipped. Signalling the change is left to the caller.
int VariationsEditorModel::mergeValues(OptionRow& option, const QStringList& pieces)
{
    int added = 0;
    for (const QString& piece : pieces) {
        const QString value = piece.trimmed();
        if (value.isEmpty() || option.values.size() >= kMaxValues) {
            continue;
        }
        const QString wanted = normalizeVariationText(value);
        const bool held = std::any_of(option.values.cbegin(), option.values.cend(),
            [&](const QString& other) { return normalizeVariationText(other) == wanted; });
        if (!held) {
            option.values << value;
            ++added;
        }
    }
    return added;
}

std::optional<OptionRow> VariationsEditorModel::addOption(const QString& name, const QStringList& values)
{
    if (m_options.size() >= kMaxOptions) {
        return std::nullopt;
    }
    OptionRow option{takeKey(), name.trimmed(), {}};
    mergeValues(option, values);
    m_options.append(option);
    markOptionsChanged();
    // A copy of the new option; later edits do not show in it, so use its key to reach the option
    // again.
    return option;
}

// An option that already carries the preset's name counts as success even if it holds all the
// values, in which case nothing is marked as changed. False comes only from addOption, when the
// limit of options is reached.
bool VariationsEditorModel::applyPreset(VariationPreset preset)
{
    const QString name = normalizeVariationText(presetOptionName(preset));
    for (OptionRow& option : m_options) {
        if (normalizeVariationText(option.name) == name) {
            if (mergeValues(option, presetValues(preset)) > 0) {
                markOptionsChanged();
            }
            return true;
        }
    }
    return addOption(presetOptionName(preset), presetValues(preset)).has_value();
}

// The rows keep their value for the removed key until the next regeneration. Matching looks at the
// remaining options only, so of S / Red and S / Blue the first becomes the row for S once the
// colour option is gone, and the other is set aside.
void VariationsEditorModel::removeOption(int optionKey)
{
    const auto removed
        = m_options.removeIf([optionKey](const OptionRow& option) { return option.key == optionKey; });
    if (removed > 0) {
        markOptionsChanged();
    }
}

void VariationsEditorModel::moveOption(int optionKey, int delta)
{
    const auto at = std::find_if(m_options.cbegin(), m_options.cend(),
        [optionKey](const OptionRow& option) { return option.key == optionKey; });
    if (at == m_options.cend()) {
        return;
    }
    const qsizetype from = at - m_options.cbegin();
    // A target outside the list is ignored rather than clamped: the first option with a delta of
    // -1 stays where it is.
    const qsizetype to = from + delta;
    if (to < 0 || to >= m_options.size()) {
        return;
    }
    m_options.move(from, to);
    markOptionsChanged();
}

void VariationsEditorModel::setOptionName(int optionKey, const QString& name)
{
    if (OptionRow* option = findOption(optionKey)) {
        option->name = name;
        // No revision is raised, because rows refer to the option by key and stay valid under a
        // new name.
        m_dirty = true;
    }
}

int VariationsEditorModel::addValues(int optionKey, const QString& text)
{
    OptionRow* option = findOption(optionKey);
    if (!option) {
        return 0;
    }
    // Built once and reused by later calls. Doubled separators do no harm since mergeValues drops
    // empty pieces: "S, M;;s" adds two values, S and M.
    static const QRegularExpression separators(u"[,\u060C;\n]"_s);
    const int added = mergeValues(*option, text.split(separators));
    if (added > 0) {
        markOptionsChanged();
    }
    return added;
}

void VariationsEditorModel::removeValue(int optionKey, int index)
{
    OptionRow* option = findOption(optionKey);
    if (!option || index < 0 || index >= option->values.size()) {
        return;
    }
    // The rows using this value stay on show until regenerateRows, which then sets them aside.
    option->values.removeAt(index);
    markOptionsChanged();
}

void VariationsEditorModel::moveValue(int optionKey, int index, int delta)
{
    OptionRow* option = findOption(optionKey);
    if (!option) {
        return;
    }
    const int to = index + delta;
    if (index < 0 || index >= option->values.size() || to < 0 || to >= option->values.size()) {
        return;
    }
    option->values.move(index, to);
    markOptionsChanged();
}

// An unknown option or index also returns no message, just like success, and changes nothing.
std::optional<QString> VariationsEditorModel::renameValue(int optionKey, int index, const QString& text)
{
    OptionRow* option = findOption(optionKey);
    if (!option || index < 0 || index >= option->values.size()) {
        return std::nullopt;
    }
    const QString renamed = text.trimmed();
    if (renamed.isEmpty()) {
        return message(u"products.variations.error.valueRequired"_s, u"Enter a value."_s);
    }
    const QString wanted = normalizeVariationText(renamed);
    for (qsizetype i = 0; i < option->values.size(); ++i) {
        // The value's own position is left out of the comparison, so changing only its case, "red"
        // to "Red", is allowed.
        if (i != index && normalizeVariationText(option->values[i]) == wanted) {
            return message(u"variants.error.duplicateValue"_s, u"Option \"@name\" lists \"@value\" twice."_s,
                {{u"name"_s, option->name.trimmed()}, {u"value"_s, renamed}});
        }
    }
    // Must be read before the new text is written, since the rows are found by the old spelling.
    const QString old = normalizeVariationText(option->values[index]);
    option->values[index] = renamed;
    // Set-aside rows are renamed too; otherwise they would no longer match when their combination
    // comes back. As the rows follow the value, the revision stays and a regeneration is not
    // called for.
    for (QList<VariantRow>* rows : {&m_rows, &m_setAside}) {
        for (VariantRow& row : *rows) {
            for (auto& [key, value] : row.values) {
                if (key == optionKey && normalizeVariationText(value) == old) {
                    value = renamed;
                }
            }
        }
    }
    m_dirty = true;
    Q_EMIT changed();
    return std::nullopt;
}

void VariationsEditorModel::setRowActive(int rowKey, bool active)
{
    VariantRow* row = findRow(rowKey);
    if (!row || row->active == active) {
        return;
    }
    // The storedActive flag keeps the saved state, which is how droppedRowsWithStock can tell that
    // a stored variant was switched off here.
    row->active = active;
    m_dirty = true;
    Q_EMIT changed();
}

void VariationsEditorModel::updateRowTexts(int rowKey, const RowTexts& texts)
{
    VariantRow* row = findRow(rowKey);
    if (!row) {
        return;
    }
    // Has to be noted before the error is reset below, because it decides whether the section must
    // be redrawn.
    const bool hadError = row->error.has_value();
    if (texts.price) {
        row->priceText = *texts.price;
    }
    if (texts.cost) {
        row->costText = *texts.cost;
    }
    if (texts.barcode) {
        row->barcodeText = *texts.barcode;
    }
    if (texts.initialStock) {
        row->initialStockText = *texts.initialStock;
    }
    row->error.reset();
    m_dirty = true;
    // The totals follow the initial stock; a cleared error mark must go too. Other typing is
    // not rebuilt, so that the field being typed in keeps its cursor.
    if (texts.initialStock || hadError) {
        Q_EMIT changed();
    }
}

// Unlike a barcode passed to updateRowTexts, one set here is always signalled, so the section
// shows it.
void VariationsEditorModel::setRowBarcode(int rowKey, const QString& code)
{
    VariantRow* row = findRow(rowKey);
    if (!row) {
        return;
    }
    row->barcodeText = code;
    row->error.reset();
    m_dirty = true;
    Q_EMIT changed();
}

// Overwrites the price and cost of every shown row, switched-off and stored ones included.
// Set-aside rows keep their own texts.
void VariationsEditorModel::applyDefaultsToAll(const QString& priceText, const QString& costText)
{
    for (VariantRow& row : m_rows) {
        row.priceText = priceText.trimmed();
        row.costText = costText.trimmed();
        row.error.reset();
    }
    m_dirty = true;
    Q_EMIT changed();
}

QList<QStringList> VariationsEditorModel::combinations() const
{
    // Starts from one empty combination, which each option extends by each of its values. Sizes S,
    // M and colours Red, Blue give S, M after the first round, then S / Red, S / Blue, M / Red, M
    // / Blue. An option without values leaves nothing to extend, and the result is empty.
    QList<QStringList> result{QStringList()};
    for (const OptionRow& option : m_options) {
        QList<QStringList> next;
        next.reserve(result.size() * option.values.size());
        for (const QStringList& prefix : std::as_const(result)) {
            for (const QString& value : option.values) {
                next.append(prefix + QStringList{value});
            }
        }
        result = std::move(next);
    }
    // Without options the starting entry would be left over as a single combination of no values.
    return m_options.isEmpty() ? QList<QStringList>() : result;
}

// Finds an unused row for one combination, which must hold one value per option in option order.
// The used list runs parallel to the candidates, and index is written only when a row is found.
const VariantRow* VariationsEditorModel::findReusableRow(const QList<const VariantRow*>& candidates,
    const QList<bool>& used, const QStringList& combination, int& index) const
{
    const auto matches = [&](const VariantRow& row, bool loose) {
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            const OptionRow& option = m_options[i];
            const QString wanted = normalizeVariationText(combination[i]);
            const std::optional<QString> held = row.valueFor(option.key);
            if (held) {
                if (normalizeVariationText(*held) != wanted) {
                    // Loose matching allows for a missing value, not for a different one.
                    return false;
                }
            } else if (!loose || option.values.isEmpty()
                || normalizeVariationText(option.values.first()) != wanted) {
                return false;
            }
        }
        return true;
    };
    // Exact matches among all candidates come before loose ones. A loose match cannot take a row
    // that a later combination would match exactly, since a row lacking an option matches none
    // exactly.
    for (const bool loose : {false, true}) {
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (!used[i] && matches(*candidates[i], loose)) {
                index = int(i);
                return candidates[i];
            }
        }
    }
    return nullptr;
}

// All refusals come before the first change, so a returned message means that rows, revision and
// dirty flag are untouched.
std::optional<QString> VariationsEditorModel::regenerateRows(
    const QString& defaultPriceText, const QString& defaultCostText)
{
    if (m_options.isEmpty()) {
        return noOptionsMessage();
    }
    for (const OptionRow& option : std::as_const(m_options)) {
        if (option.values.isEmpty()) {
            const QString name = option.name.trimmed();
            return noValuesMessage(name.isEmpty() ? u"…"_s : name);
        }
    }
    // Counted before any list is built: four options of thirty values would be 810,000.
    qint64 count = 1;
    for (const OptionRow& option : std::as_const(m_options)) {
        count *= option.values.size();
        // Checked after each factor, so the product is at most 300 before the next multiplication.
        // Exactly 300 passes; 30 × 10 is accepted and 30 × 11 is refused.
        if (count > kMaxVariants) {
            return tooManyVariantsMessage();
        }
    }
    // These point into m_rows and m_setAside, so both lists must stay unchanged until the new ones
    // are complete. Shown rows come first and win over set-aside ones that match equally well.
    QList<const VariantRow*> candidates;
    for (const VariantRow& row : std::as_const(m_rows)) {
        candidates << &row;
    }
    for (const VariantRow& row : std::as_const(m_setAside)) {
        candidates << &row;
    }
    QList<bool> used(candidates.size(), false);
    QList<VariantRow> generated;
    for (const QStringList& combination : combinations()) {
        QList<std::pair<int, QString>> values;
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            values.append({m_options[i].key, combination[i]});
        }
        int index = -1;
        if (const VariantRow* found = findReusableRow(candidates, used, combination, index)) {
            used[index] = true;
            VariantRow row = *found;
            // Brings the row in line with the current options: a newly added option gets its
            // value, removed options disappear, and the order and spelling follow the options. The
            // row's key stays the same.
            row.values = values;
            // Applies only to variants set aside at load. A row that the user switched off and
            // that was set aside later returns switched off.
            if (row.revive) {
                row.revive = false;
                row.active = true;
            }
            row.error.reset();
            generated.append(row);
            continue;
        }
        VariantRow row;
        row.key = takeKey();
        row.values = values;
        row.priceText = defaultPriceText.trimmed();
        row.costText = defaultCostText.trimmed();
        row.active = true;
        generated.append(row);
    }
    // Rows never saved are kept as well, so their typed texts also return with their combination.
    QList<VariantRow> setAside;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (!used[i]) {
            setAside.append(*candidates[i]);
        }
    }
    // Only now may the old lists go, since the candidates pointed into them until here.
    m_rows = std::move(generated);
    m_setAside = std::move(setAside);
    m_generatedRevision = m_optionsRevision;
    m_dirty = true;
    Q_EMIT changed();
    return std::nullopt;
}

QList<VariantRow> VariationsEditorModel::allVariants() const
{
    return m_rows + m_setAside;
}

double VariationsEditorModel::totalStock() const
{
    double total = 0;
    for (const VariantRow& row : m_rows) {
        if (!row.active) {
            continue;
        }
        // A row with an id counts its stored stock, whatever its initial stock text says; text
        // that gives no quantity counts as 0. A stored row of 4, a new row with "3" typed and a
        // switched-off row of 5 total 7.
        total += row.id ? row.stock : typedQuantity(row.initialStockText).value_or(0);
    }
    return total;
}

// Goes by the stored flag and includes set-aside rows, so switching off a stored active row of 4
// lowers totalStock by 4 but leaves this total alone.
double VariationsEditorModel::activeVariantStockTotal() const
{
    double total = 0;
    for (const QList<VariantRow>* rows : {&m_rows, &m_setAside}) {
        for (const VariantRow& row : *rows) {
            if (row.id && row.storedActive) {
                total += row.stock;
            }
        }
    }
    return total;
}

int VariationsEditorModel::activeVariantCount() const
{
    int count = 0;
    for (const QList<VariantRow>* rows : {&m_rows, &m_setAside}) {
        count += int(std::count_if(
            rows->cbegin(), rows->cend(), [](const VariantRow& row) { return row.id && row.storedActive; }));
    }
    return count;
}

int VariationsEditorModel::activeRowCount() const
{
    return int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const VariantRow& row) { return row.active; }));
}

QList<VariantRow> VariationsEditorModel::droppedRowsWithStock() const
{
    QList<VariantRow> dropped;
    // Any stock other than zero counts, negative amounts too.
    const auto strands = [](const VariantRow& row) { return row.id && row.storedActive && row.stock != 0; };
    for (const VariantRow& row : m_rows) {
        if (strands(row) && !row.active) {
            dropped.append(row);
        }
    }
    // A set-aside row counts whatever its active flag says, because it is no longer among the
    // shown rows.
    for (const VariantRow& row : m_setAside) {
        if (strands(row)) {
            dropped.append(row);
        }
    }
    return dropped;
}

// Looks values up by key, so the result follows the current option order even if options were
// moved after the row was generated.
QStringList VariationsEditorModel::valuesInOptionOrder(const VariantRow& row) const
{
    QStringList values;
    for (const OptionRow& option : m_options) {
        values << row.valueFor(option.key).value_or(QString());
    }
    return values;
}

QString VariationsEditorModel::displayName(const VariantRow& row) const
{
    return joinOptionValues(valuesInOptionOrder(row));
}

// Takes the values from the row itself rather than from the options, so a row of S / Red still
// names Red after the colour option has been removed.
QString VariationsEditorModel::droppedRowLabel(const VariantRow& row)
{
    QStringList values;
    for (const auto& [key, value] : row.values) {
        values << value;
    }
    return joinOptionValues(values) + u" ("_s + formatGroupedQty(row.stock) + u")"_s;
}

} // namespace zavod
