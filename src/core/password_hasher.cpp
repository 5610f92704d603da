#include "core/password_hasher.h"

#include "core/errors.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <crypt.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCost = 10;
constexpr int kSaltBytes = 16;

// A bcrypt hash at the cost of stored ones, of a secret nobody is told: what a sign-in checks
// when no account (or no secret of it) matched.
const QString kDummyHash = u"$2a$10$WosOzXoO0RnpNnB0OdJABeIKlGOe7M0qvDcKe95iQHUzYLt9ULz2q"_s;

std::atomic<quint64> g_started{0};
std::atomic<quint64> g_finished{0};

// crypt_rn, counted.
const char* runBcrypt(const char* phrase, const char* setting, crypt_data* state)
{
    g_started.fetch_add(1);
    const char* result = crypt_rn(phrase, setting, state, sizeof(crypt_data));
    g_finished.fetch_add(1);
    return result;
}

// Wipes a buffer that held a secret or the hashing state derived from it.
void wipe(void* data, std::size_t size)
{
    explicit_bzero(data, size);
}

class SecretBytes {
public:
    explicit SecretBytes(const QString& secret)
        : m_bytes(secret.toUtf8())
    {
    }
    ~SecretBytes() { wipe(m_bytes.data(), static_cast<std::size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // crypt reads a C string: an embedded NUL would silently cut the secret short.
    bool acceptable() const { return m_bytes.size() <= kMaxSecretBytes && !m_bytes.contains('\0'); }
    const char* data() const { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
};

// The crypt state is 32 KiB: too big for the stack of a pool thread, and wiped after use.
struct CryptState {
    CryptState()
        : data(std::make_unique<crypt_data>())
    {
    }
    ~CryptState() { wipe(data.get(), sizeof(crypt_data)); }
    CryptState(const CryptState&) = delete;
    CryptState& operator=(const CryptState&) = delete;

    std::unique_ptr<crypt_data> data;
};

bool isBcryptHash(const QString& hash)
{
    static const QRegularExpression pattern(u"^\\$2[aby]\\$(0[4-9]|[12][0-9]|3[01])\\$[./A-Za-z0-9]{53}$"_s);
    return pattern.match(hash).hasMatch();
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace

QString hashSecret(const QString& secret)
{
    const SecretBytes bytes(secret);
    if (!bytes.acceptable()) {
        throw ValidationException(
            u"Passwords and PINs can be at most 72 bytes long and cannot contain NUL characters"_s);
    }
    std::array<quint32, kSaltBytes / sizeof(quint32)> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    const char* salt = crypt_gensalt_rn("$2a$", kCost, reinterpret_cast<const char*>(random.data()),
        kSaltBytes, setting.data(), static_cast<int>(setting.size()));
    wipe(random.data(), sizeof(random));
    if (salt == nullptr) {
        throw std::runtime_error("bcrypt salt generation failed");
    }
    CryptState state;
    const char* hash = runBcrypt(bytes.data(), salt, state.data.get());
    if (hash == nullptr || hash[0] == '*') {
        throw std::runtime_error("bcrypt hashing failed");
    }
    return QString::fromLatin1(hash);
}

bool verifySecret(const QString& secret, const QString& hash)
{
    const SecretBytes bytes(secret);
    // Only bcrypt hashes are accepted: handing crypt another setting would pick a weaker scheme.
    if (!bytes.acceptable() || !isBcryptHash(hash)) {
        return false;
    }
    const QByteArray expected = hash.toLatin1();
    CryptState state;
    const char* computed = runBcrypt(bytes.data(), expected.constData(), state.data.get());
    if (computed == nullptr || computed[0] == '*') {
        return false;
    }
    return equalInConstantTime(QByteArray(computed), expected);
}

bool verifySignInSecret(const QString& secret, const std::optional<QString>& hash)
{
    if (!hash || !isBcryptHash(*hash) || !SecretBytes(secret).acceptable()) {
        // The stand-in secret is one bcrypt takes, so the refusal costs what a mismatch costs.
        (void)verifySecret(QString(), kDummyHash);
        return false;
    }
    return verifySecret(secret, *hash);
}

BcryptCounts bcryptCounts()
{
    // Finished first: a reader never sees more ended than begun.
    const quint64 finished = g_finished.load();
    return {g_started.load(), finished};
}

} // namespace zavod
