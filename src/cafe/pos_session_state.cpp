/*
 * Resets the kept sale by assigning a default-constructed state over it.
 */
#include "cafe/pos_session_state.h"

namespace zavod {

void PosSessionState::clear()
{
    *this = PosSessionState();
}

} // namespace zavod
