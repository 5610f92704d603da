/*
 * Looks up the phone server's control in the service registry.
 */
#include "settings/phone_server_control.h"

#include "core/service_registry.h"

namespace zavod {

PhoneServerControl* phoneServerControlOrNull()
{
    return services().find<PhoneServerControl>();
}

} // namespace zavod
