#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The longest secret bcrypt reads, in UTF-8 bytes; it would ignore the rest without a word.
constexpr int kMaxSecretBytes = 72;

// A bcrypt hash ("$2a$10$" + salt + digest, 60 characters) of `secret` with a fresh 16-byte salt
// from the system's secure random source. Throws ValidationException when the secret is longer
// than kMaxSecretBytes in UTF-8 or contains a NUL character. Slow on purpose (tens of
// milliseconds): call it off the UI thread.
QString hashSecret(const QString& secret);

// True when `secret` matches `hash`. A malformed or non-bcrypt hash, a secret that hashSecret
// would refuse, or any failure of the library counts as a mismatch. Slow like hashSecret.
bool verifySecret(const QString& secret, const QString& hash);

// The check of a secret typed at a sign-in against the stored hash of the account it names, or
// `nothing` when no account matched (or the account has no such secret). Whatever the input,
// exactly one bcrypt computation of the stored cost runs: against a fixed hash nobody's secret
// matches when there is no usable stored hash or when the secret is one that bcrypt refuses, so
// that the time of the answer tells neither which names exist nor which have a secret. Slow
// like hashSecret.
bool verifySignInSecret(const QString& secret, const std::optional<QString>& hash);

// The bcrypt computations of this process that have begun and that have ended (hashes and
// checks alike): tests count the checks a sign-in costs and see whether one is under way.
struct BcryptCounts {
    quint64 started = 0;
    quint64 finished = 0;
};
BcryptCounts bcryptCounts();

} // namespace zavod
