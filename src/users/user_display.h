#pragma once

#include "users/user.h"

#include <QString>

namespace zavod {

// What avatars show: the first letters of the first two words of the trimmed full name (of its
// only word when there is one), else the first letter of the user name, else "?"; upper case.
QString userInitials(const User& user);

// The line under a user's name: "@" and the user name kept left to right inside an isolate,
// then " · " and the role's label, e.g. "@admin · Owner".
QString userLine(const User& user);

} // namespace zavod
