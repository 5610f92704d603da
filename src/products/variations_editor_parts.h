#pragma once

// What the two files of the variations editor share: its refusal texts and the reading of a typed
// stock quantity.
#include "core/formatting.h"
#include "core/translations.h"
#include "products/variations_editor_model.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace zavod::variations_editor {

using namespace Qt::StringLiterals;

inline QString message(const QString& key, const QString& fallback, const TrParams& params = {})
{
    return trWithFallback(key, fallback, params);
}

inline QString noOptionsMessage()
{
    return message(u"variants.error.noOptions"_s, u"Add at least one option (for example Size or Flavor)."_s);
}

inline QString noValuesMessage(const QString& name)
{
    return message(
        u"variants.error.noValues"_s, u"Option \"@name\" needs at least one value."_s, {{u"name"_s, name}});
}

inline QString tooManyVariantsMessage()
{
    return message(u"variants.error.tooManyVariants"_s, u"A product can have at most @max variants."_s,
        {{u"max"_s, QString::number(VariationsEditorModel::kMaxVariants)}});
}

// A typed quantity: digits of any script, a full stop as decimal point; none when it is no number.
inline std::optional<double> typedQuantity(const QString& text)
{
    const QString trimmed = normalizeDigits(text.trimmed());
    if (trimmed.isEmpty()) {
        return 0.0;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

inline bool sameValues(const QStringList& left, const QStringList& right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (normalizeVariationText(left[i]) != normalizeVariationText(right[i])) {
            return false;
        }
    }
    return true;
}

} // namespace zavod::variations_editor
