#pragma once

#include <QString>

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

} // namespace zavod
