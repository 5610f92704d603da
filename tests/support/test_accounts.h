#pragma once

#include "users/user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {
class SessionService;
class UserRepository;
} // namespace zavod

namespace zavod::test {

// The password test accounts are given unless a test names another.
inline const QString kTestPassword = QStringLiteral("secret1");

// A bcrypt hash of kTestPassword by the program's own hasher, made once per build of the test
// program rather than once per account: the slow part of making one.
QString testPasswordHash();

// Stores `user` (its id, name, full name, role) as `UserRepository::create` with kTestPassword and
// no PIN stores it, the same row, audit entry and event, but with `testPasswordHash()` instead of
// a hash of its own. Nothing when the repository would refuse the account, so that the caller can
// let the repository give its answer.
QCoro::Task<std::optional<User>> createWithTestPassword(const UserRepository& users, User user);

// Signs in as `SessionService::signInWithPassword` does. When the account's stored hash is one this
// program knows `password` to match without checking (the first-run owner's, which the seed made
// from the initial password, or `testPasswordHash()`), the bcrypt round is left out and the rest of
// the sign-in is done as the session service does it: the last sign-in stamp, the session, the
// "user.login" entry and the users event. Anything else, a wrong password included, is the real
// sign-in. The sign-in suites themselves call the session service.
QCoro::Task<User> signInKnown(SessionService& session, QString username, QString password);

} // namespace zavod::test
