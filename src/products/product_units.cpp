/*
 * Holds the known unit codes and finds a unit's label through its normalised code.
 */
#include "products/product_units.h"

#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

const QStringList& productUnitCodes()
{
    static const QStringList codes{u"pcs"_s, u"kg"_s, u"g"_s, u"l"_s, u"ml"_s, u"box"_s, u"m"_s, u"pack"_s};
    return codes;
}

QString unitLabel(const QString& unit)
{
    const QString code = unit.trimmed().toLower();
    if (!productUnitCodes().contains(code)) {
        return unit;
    }
    // The fallback is the text as given: " KG " looks up "core.unit.kg" but falls back to " KG ".
    return trOr(u"core.unit."_s + code, unit);
}

} // namespace zavod
