#pragma once

#include <QProperty>

#include <functional>
#include <initializer_list>
#include <vector>

namespace zavod {

// Runs `changed` after each change of any of `properties`, for as long as the returned notifiers
// live; views keep them as members so that a destroyed view is never called.
std::vector<QPropertyNotifier> onAnyChange(
    std::initializer_list<QUntypedBindable> properties, const std::function<void()>& changed);

} // namespace zavod
