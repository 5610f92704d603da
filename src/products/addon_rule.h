#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace zavod {

// How many add-ons of a group a customer chooses, as the group form offers it. The first three
// modes are optional, the last three required.
enum class AddonRuleMode { any, atMostOne, upTo, exactlyOne, atLeast, between };

// "AddonRuleMode." followed by the mode's name: "AddonRuleMode.upTo".
QString addonRuleModeName(AddonRuleMode mode);

// A choice rule. Only the numbers the mode uses carry meaning (upTo: max; atLeast: min;
// between: both); the others keep the form's defaults 1 and 2.
struct AddonChoiceRule {
    AddonRuleMode mode = AddonRuleMode::any;
    int min = 1;
    int max = 2;

    bool operator==(const AddonChoiceRule&) const = default;

    // The stored (min_select, max_select) of the rule.
    std::pair<int, int> limits() const;
    AddonChoiceRule copyWith(std::optional<AddonRuleMode> mode = std::nullopt,
        std::optional<int> min = std::nullopt, std::optional<int> max = std::nullopt) const;
};

// The rule of stored limits; negative limits read as 0. `limits()` of the result gives back any
// pair of non-negative limits.
AddonChoiceRule addonRuleFromLimits(int minSelect, int maxSelect);

// Why the form cannot save the rule (upTo below 2, atLeast below 1, between not 1 ≤ min ≤ max
// with max at least 2), translated; none for a rule it can save.
std::optional<QString> addonRuleError(const AddonChoiceRule& rule);

// "Required · Choose at least 2", "Optional · Choose up to 3", "Optional" for no limits.
QString addonRuleSummary(int minSelect, int maxSelect);

} // namespace zavod
