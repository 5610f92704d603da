#pragma once

namespace zavod {

// The tabs of the inventory screen, in the order of its tab strip.
enum class InventoryTab { movements, adjustment, transfer, damage, audit, valuation, lowStock };

} // namespace zavod
