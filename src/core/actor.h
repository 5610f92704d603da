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

    // The actor of writes made from a waiter's phone: type "waiter", the waiter's id and full
    // name, and "waiter:" + the user name for the audit trail.
    static Actor forWaiter(const QString& waiterId, const QString& fullName, const QString& username);
};

// Who is signed in at the till. The users subsystem's session implements it and is found through
// the service registry, so that stores below it (settings, any subsystem's repository) can name
// the actor of a write without depending on it. UI thread only.
class ActorSource {
public:
    virtual ~ActorSource() = default;
    virtual Actor currentActor() const = 0;
};

// The registered source's actor; without one, the till itself: type "user", no id, name "POS".
Actor currentActor();

} // namespace zavod
