/*
 * Translates between the rule the group form edits and the stored pair of limits, where a maximum
 * of 0 stands for no upper limit. Stored limits come in through addonRuleFromLimits, are held as
 * an AddonChoiceRule, are checked by addonRuleError and go back out through limits(). The summary
 * skips the rule and words the stored pair directly. Nothing here keeps state; the texts are
 * looked up in the translations at each call.
 */
#include "products/addon_rule.h"

#include "core/translations.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

QString addonRuleModeName(AddonRuleMode mode)
{
    switch (mode) {
    case AddonRuleMode::any:
        return u"AddonRuleMode.any"_s;
    case AddonRuleMode::atMostOne:
        return u"AddonRuleMode.atMostOne"_s;
    case AddonRuleMode::upTo:
        return u"AddonRuleMode.upTo"_s;
    case AddonRuleMode::exactlyOne:
        return u"AddonRuleMode.exactlyOne"_s;
    case AddonRuleMode::atLeast:
        return u"AddonRuleMode.atLeast"_s;
    case AddonRuleMode::between:
        return u"AddonRuleMode.between"_s;
    }
    return {};
}

// Numbers the mode does not use are dropped: {upTo, 1, 3} gives (0, 3), not (1, 3).
std::pair<int, int> AddonChoiceRule::limits() const
{
    switch (mode) {
    case AddonRuleMode::any:
        return {0, 0};
    case AddonRuleMode::atMostOne:
        return {0, 1};
    case AddonRuleMode::upTo:
        return {0, max};
    case AddonRuleMode::exactlyOne:
        return {1, 1};
    case AddonRuleMode::atLeast:
        return {min, 0};
    case AddonRuleMode::between:
        return {min, max};
    }
    return {0, 0};
}

AddonChoiceRule AddonChoiceRule::copyWith(
    std::optional<AddonRuleMode> newMode, std::optional<int> newMin, std::optional<int> newMax) const
{
    return {newMode.value_or(mode), newMin.value_or(min), newMax.value_or(max)};
}

// (0, 3) becomes upTo 3, (2, 0) atLeast 2 and (2, 2) between 2 and 2. Unused numbers get 1 and 2.
// A pair such as (3, 2) is kept as between, which addonRuleError then refuses.
AddonChoiceRule addonRuleFromLimits(int minSelect, int maxSelect)
{
    const int lo = std::max(minSelect, 0);
    const int hi = std::max(maxSelect, 0);
    if (lo == 0) {
        if (hi == 0) {
            return {AddonRuleMode::any, 1, 2};
        }
        if (hi == 1) {
            return {AddonRuleMode::atMostOne, 1, 2};
        }
        return {AddonRuleMode::upTo, 1, hi};
    }
    if (lo == 1 && hi == 1) {
        return {AddonRuleMode::exactlyOne, 1, 2};
    }
    if (hi == 0) {
        return {AddonRuleMode::atLeast, lo, 2};
    }
    return {AddonRuleMode::between, lo, hi};
}

std::optional<QString> addonRuleError(const AddonChoiceRule& rule)
{
    switch (rule.mode) {
    case AddonRuleMode::any:
    case AddonRuleMode::atMostOne:
    case AddonRuleMode::exactlyOne:
        return std::nullopt;
    case AddonRuleMode::upTo:
        // A maximum of 1 or 0 would be stored as (0, 1) or (0, 0) and read back as atMostOne or
        // any.
        if (rule.max >= 2) {
            return std::nullopt;
        }
        return trOr(u"products.addonForm.error.upTo"_s, u"Enter 2 or more."_s);
    case AddonRuleMode::atLeast:
        if (rule.min >= 1) {
            return std::nullopt;
        }
        return trOr(u"products.addonForm.error.atLeast"_s, u"Enter 1 or more."_s);
    case AddonRuleMode::between:
        // The maximum of at least 2 keeps out (1, 1), which would read back as exactlyOne.
        if (rule.min >= 1 && rule.max >= 2 && rule.min <= rule.max) {
            return std::nullopt;
        }
        return trOr(u"products.addonForm.error.between"_s,
            u"The minimum must be 1 or more and not above the maximum."_s);
    }
    return std::nullopt;
}

QString addonRuleSummary(int minSelect, int maxSelect)
{
    const QString min = QString::number(minSelect);
    const QString max = QString::number(maxSelect);
    const QString head = trKey(minSelect > 0 ? u"addons.required"_s : u"addons.optional"_s);
    QString detail;
    if (minSelect > 0) {
        // Tested before the range case, since (2, 0) would otherwise read as a choice between 2
        // and 0.
        if (maxSelect == 0) {
            detail = trKey(u"addons.chooseAtLeast"_s, {{u"min"_s, min}});
        } else if (minSelect == 1 && maxSelect == 1) {
            detail = trKey(u"addons.chooseOne"_s);
        } else if (minSelect == maxSelect) {
            detail = trKey(u"products.addons.rule.exactly"_s, {{u"count"_s, min}});
        } else {
            detail = trKey(u"addons.chooseBetween"_s, {{u"min"_s, min}, {u"max"_s, max}});
        }
    } else if (maxSelect == 1) {
        detail = trKey(u"addons.chooseOne"_s);
    } else if (maxSelect > 1) {
        detail = trKey(u"addons.chooseUpTo"_s, {{u"max"_s, max}});
    }
    return detail.isEmpty() ? head : head + u" · "_s + detail;
}

} // namespace zavod
