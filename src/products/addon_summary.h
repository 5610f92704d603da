#pragma once

#include "products/addon_group.h"

#include <QString>

namespace zavod {

// The short texts that list a group's add-ons, in the add-ons tab and in the product form. Only
// the active add-ons count, in the group's order.

// How many of the group's add-ons are active.
int activeAddonCount(const AddonGroup& group);
// The first three names ("Cheese, Bacon +1.50, Egg" with prices: a price above 0 follows its
// name), joined with the Arabic comma in Arabic, then "+N more" for the rest; "—" for none.
QString addonListSummary(const AddonGroup& group, bool showPrices = true);
// Every active add-on on its own line: the name, two spaces and its price or "Free"; "—" for none.
QString addonListTooltip(const AddonGroup& group);

} // namespace zavod
