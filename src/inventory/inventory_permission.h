#pragma once

namespace zavod {

// True when the signed-in user may change stock; otherwise shows the permission error
// notification and gives false, before any work is done.
bool ensureCanManageInventory();

} // namespace zavod
