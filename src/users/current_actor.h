#pragma once

#include <QString>

#include <optional>

namespace zavod {

struct User;

// Who performs a write, read on the UI thread and handed by value to the database job that
// records it (an order's creator, the person who added a line).
struct Actor {
    QString type; // "user" for a till user, "waiter" for a waiter's phone
    std::optional<QString> id; // the user's or waiter's record id
    QString name; // display name
    std::optional<QString> username; // waiters: "waiter:" + user name, which the audit row takes

    bool operator==(const Actor&) const = default;

    // A till user: type "user", the id and full name, no user name. Without a user: type "user",
    // no id, the name "POS".
    static Actor forUser(const std::optional<User>& user);
};

// `Actor::forUser` of the signed-in user.
Actor currentActor();

// The signed-in user's id, or nothing when nobody is signed in or no session service is registered.
std::optional<QString> currentUserId();

struct AuditActor {
    QString userId;
    QString username;
};

// The signed-in user as the audit trail records them, or nothing when nobody is signed in or the
// session service is not registered.
std::optional<AuditActor> currentAuditActor();

} // namespace zavod
