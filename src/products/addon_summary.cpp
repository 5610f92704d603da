/*
 * Builds the one-line summary and the tooltip of a group's add-ons. Both walk the list in its
 * stored order, skip inactive add-ons and fall back to the same dash when none is left. Prices go
 * through plusPrice, so the two texts show an amount in the same form.
 */
#include "products/addon_summary.h"

#include "core/money.h"
#include "core/translations.h"

#include <QStringList>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNamesShown = 3;
const QString kNone = u"\u2014"_s;

QString plusPrice(qint64 price)
{
    return trKey(u"addons.plusPrice"_s, {{u"price"_s, formatMoney(price)}});
}

} // namespace

int activeAddonCount(const AddonGroup& group)
{
    return int(std::count_if(
        group.addons.cbegin(), group.addons.cend(), [](const Addon& addon) { return addon.isActive; }));
}

QString addonListSummary(const AddonGroup& group, bool showPrices)
{
    QStringList names;
    int active = 0;
    for (const Addon& addon : group.addons) {
        if (!addon.isActive) {
            continue;
        }
        // Counts past the names shown, because the rest is worked out from it: five active add-ons
        // give three names and a count of 2.
        ++active;
        if (names.size() < kNamesShown) {
            names << (showPrices && addon.price > 0 ? addon.name + u' ' + plusPrice(addon.price)
                                                    : addon.name);
        }
    }
    if (names.isEmpty()) {
        return kNone;
    }
    // The language is read at each call, so a summary built after a switch gets the right comma.
    const bool arabic = AppTranslations::instance().currentLanguage() == u"ar"_s;
    QString summary = names.join(arabic ? u"\u060C "_s : u", "_s);
    if (active > kNamesShown) {
        summary += u' '
            + trKey(u"products.addonsTab.more"_s, {{u"count"_s, QString::number(active - kNamesShown)}});
    }
    return summary;
}

QString addonListTooltip(const AddonGroup& group)
{
    QStringList lines;
    for (const Addon& addon : group.addons) {
        if (addon.isActive) {
            lines << addon.name + u"  "_s
                    + (addon.price > 0 ? plusPrice(addon.price) : trKey(u"addons.free"_s));
        }
    }
    return lines.isEmpty() ? kNone : lines.join(u'\n');
}

} // namespace zavod
