/*
 * Registers one callback with several bindable properties and returns the notifiers in argument
 * order; destroying a notifier ends its registration.
 */
#include "core/property_watch.h"

namespace zavod {

std::vector<QPropertyNotifier> onAnyChange(
    std::initializer_list<QUntypedBindable> properties, const std::function<void()>& changed)
{
    std::vector<QPropertyNotifier> notifiers;
    notifiers.reserve(properties.size());
    for (QUntypedBindable property : properties) {
        notifiers.push_back(property.addNotifier(changed));
    }
    return notifiers;
}

} // namespace zavod
