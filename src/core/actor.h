#pragma once

#include <QString>

#include <optional>

namespace zavod {

// Who performs a write, read on the UI thread and handed by value to the database job that
// records it (an order's creator, the person who added a line).
struct Actor {
    QString type; // "user" for a till user, "waiter" for a waiter's phone
    std::optional<QString> id; // the user's or waiter's record id
    QString name; // display name
    std::optional<QString> username; // waiters: "waiter:" + user name, which the audit row takes

    bool operator==(const Actor&) const = default;
};

} // namespace zavod
