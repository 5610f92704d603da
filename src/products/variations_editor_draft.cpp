// The editor's draft for the save, with its checks, and the saved variants taken back in.
#include "core/errors.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "products/variations_editor_model.h"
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

// Clears the marks of the last attempt, then checks options before rows and stops at the first
// fault, which is thrown and, if it belongs to a row, also stored there. Views are told of changed
// marks at most once per call.
VariationsDraft VariationsEditorModel::toDraft(const std::optional<QString>& productBarcode)
{
    // Removing an old mark counts as a change as well, so a view redraws even if this attempt
    // finds no fault in a row.
    bool marksChanged = false;
    for (VariantRow& row : m_rows) {
        marksChanged = marksChanged || row.error.has_value();
        row.error.reset();
    }
    // Always throws, so the code after a check may read the optional it tested. The signal goes
    // out before the throw, because nothing after the throw would run.
    const auto fail = [this, &marksChanged](const QString& text, VariantRow* row = nullptr) {
        if (row) {
            row->error = text;
            marksChanged = true;
        }
        if (marksChanged) {
            Q_EMIT changed();
        }
        throw ValidationException(text);
    };

    if (m_options.isEmpty()) {
        fail(noOptionsMessage());
    }
    if (m_options.size() > kMaxOptions) {
        fail(message(u"variants.error.tooManyOptions"_s, u"A product can have at most @max options."_s,
            {{u"max"_s, QString::number(kMaxOptions)}}));
    }
    QSet<QString> names;
    for (const OptionRow& option : std::as_const(m_options)) {
        const QString name = option.name.trimmed();
        if (name.isEmpty()) {
            fail(message(u"variants.error.optionName"_s, u"Every option needs a name."_s));
        }
        // Duplicates are sought in the normalized form, while the message and the draft use the
        // trimmed name.
        const QString normalized = normalizeVariationText(name);
        if (names.contains(normalized)) {
            fail(message(u"variants.error.duplicateOption"_s, u"Option \"@name\" is listed twice."_s,
                {{u"name"_s, name}}));
        }
        names.insert(normalized);
        if (option.values.isEmpty()) {
            fail(noValuesMessage(name));
        }
        if (option.values.size() > kMaxValues) {
            fail(message(u"variants.error.tooManyValues"_s,
                u"Option \"@name\" can have at most @max values."_s,
                {{u"name"_s, name}, {u"max"_s, QString::number(kMaxValues)}}));
        }
    }
    if (m_rows.isEmpty()) {
        fail(message(u"variants.error.noVariants"_s, u"Add at least one variant."_s));
    }
    if (m_rows.size() > kMaxVariants) {
        fail(tooManyVariantsMessage());
    }

    // Built once and reused by later calls. "AB-12" passes, "A12" is too short, and "AB 12" fails
    // on the blank.
    static const QRegularExpression barcodeShape(u"^[0-9A-Za-z-]{4,32}$"_s);
    const QString ownBarcode = productBarcode.value_or(QString()).trimmed();
    QSet<QString> barcodes;
    VariationsDraft draft;
    for (VariantRow& row : m_rows) {
        // The draft and the messages need the values in the order of the options, since the save
        // matches them by index.
        const QStringList values = valuesInOptionOrder(row);
        const TrParams named{{u"name"_s, joinOptionValues(values)}};
        if (std::any_of(
                values.cbegin(), values.cend(), [](const QString& v) { return v.trimmed().isEmpty(); })) {
            fail(message(u"variants.error.badCombination"_s,
                     u"Variant \"@name\" does not match the product's options."_s, named),
                &row);
        }
        const std::optional<qint64> price = parseOptionalMoney(row.priceText);
        if (!price || *price < 0) {
            fail(message(u"products.variations.error.price"_s,
                     u"Variant \"@name\": enter a valid sale price."_s, named),
                &row);
        }
        // A blank cost means 0, so the parser is asked only when something was typed. What cannot
        // be parsed leaves cost empty and fails below.
        std::optional<qint64> cost = 0;
        if (!row.costText.trimmed().isEmpty()) {
            cost = parseOptionalMoney(row.costText);
        }
        if (!cost || *cost < 0) {
            fail(message(
                     u"products.variations.error.cost"_s, u"Variant \"@name\": enter a valid cost."_s, named),
                &row);
        }
        // Only a row that is not stored yet has its initial stock read. A stored variant keeps 0
        // here, and its quantity is left alone by the save.
        double initialStock = 0;
        if (!row.id) {
            const std::optional<double> typed = typedQuantity(row.initialStockText);
            if (!typed || *typed < 0) {
                fail(message(u"products.variations.error.stock"_s,
                         u"Variant \"@name\": enter a valid initial stock."_s, named),
                    &row);
            }
            initialStock = *typed;
        }
        const QString code = row.barcodeText.trimmed();
        if (!code.isEmpty()) {
            const TrParams coded{{u"code"_s, code}};
            if (!barcodeShape.match(code).hasMatch()) {
                const QString shape = trWithFallback(
                    u"core.validation.barcode"_s, u"Barcode must be 4-32 letters, digits or dashes"_s);
                fail(message(u"products.variations.error.barcode"_s, u"Variant \"@name\": @error"_s,
                         {named.first(), {u"error"_s, shape}}),
                    &row);
            }
            // Compared in memory because the product's barcode may itself be a fresh entry that a
            // database lookup would not find yet.
            if (code == ownBarcode) {
                fail(message(u"products.variations.error.productBarcode"_s,
                         u"Barcode \"@code\" is the product's own barcode — give the variant another one."_s,
                         coded),
                    &row);
            }
            if (barcodes.contains(code)) {
                fail(message(u"variants.error.duplicateBarcode"_s,
                         u"Barcode \"@code\" is used by two variants."_s, coded),
                    &row);
            }
            barcodes.insert(code);
        }
        VariantDraft variant;
        variant.id = row.id;
        variant.optionValues = values;
        // A blank field is handed over as no barcode, so many variants can go without one.
        variant.barcode = code.isEmpty() ? std::nullopt : std::optional(code);
        variant.salePrice = *price;
        variant.costPrice = *cost;
        variant.isActive = row.active;
        variant.initialStock = initialStock;
        draft.variants.append(variant);
    }
    // Checked after all the rows, so a fault in a single row is reported first.
    if (activeRowCount() == 0) {
        fail(message(u"variants.error.noActiveVariant"_s, u"At least one variant must be active."_s));
    }
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        ProductOption option;
        option.name = m_options[i].name.trimmed();
        option.values = m_options[i].values;
        // Positions follow the order of the options in the editor, from 0.
        option.position = int(i);
        draft.options.append(option);
    }
    if (marksChanged) {
        Q_EMIT changed();
    }
    return draft;
}

// Links the editor's rows to what was stored, so that the next save updates those variants instead
// of inserting them again. Rows are matched by their values, and each saved variant goes to one
// row at most.
void VariationsEditorModel::applySavedVariants(const QList<ProductVariant>& saved)
{
    // Holds pointers into saved, so it is valid only during this call. A variant leaves the pool
    // once it is matched.
    QList<const ProductVariant*> pool;
    for (const ProductVariant& variant : saved) {
        pool << &variant;
    }
    for (VariantRow& row : m_rows) {
        const QStringList values = valuesInOptionOrder(row);
        // Takes the first variant that has the row's values and also meets the extra condition, or
        // gives null and leaves the pool as it is.
        const auto take
            = [&](const std::function<bool(const ProductVariant&)>& wanted) -> const ProductVariant* {
            for (qsizetype i = 0; i < pool.size(); ++i) {
                if (sameValues(pool[i]->optionValues, values) && wanted(*pool[i])) {
                    return pool.takeAt(i);
                }
            }
            return nullptr;
        };
        const ProductVariant* match = nullptr;
        // The matches go from strict to loose: same id, then same active state, then any with
        // these values. The second step matters when a dropped variant and a new one share the
        // values "M": a new active row then takes the active variant, not the old one.
        if (row.id) {
            match = take([&](const ProductVariant& v) { return v.id == *row.id; });
        }
        if (!match) {
            match = take([&](const ProductVariant& v) { return v.isActive == row.active; });
        }
        if (!match) {
            match = take([](const ProductVariant&) { return true; });
        }
        // A row without a saved counterpart stays as it was, including its id and typed stock.
        if (!match) {
            continue;
        }
        row.id = match->id;
        row.stock = match->stockQty;
        row.active = match->isActive;
        row.storedActive = match->isActive;
        // The typed amount has been used by the save, and with an id set toDraft no longer reads
        // this field; the stock shown now comes from the saved variant.
        row.initialStockText.clear();
        row.error.reset();
    }
    // The save switched off every stored variant that the draft left out.
    for (VariantRow& row : m_setAside) {
        if (row.id) {
            row.storedActive = false;
        }
    }
    m_hadStored = true;
    m_enabled = true;
    m_dirty = false;
    // Makes the two revisions equal, so the present rows count as made from the present options.
    m_generatedRevision = m_optionsRevision;
    Q_EMIT changed();
}

} // namespace zavod
