/*
 * Checks hashSecret and verifySecret as a pair: a hash made by one must verify with the other, and
 * anything else must be refused. Secrets bcrypt cannot take whole are treated differently on the
 * two sides, since hashing throws ValidationException while verifying just answers false.
 */
#include "core/errors.h"
#include "core/password_hasher.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(PasswordHasher, HashesInTheStandardBcryptFormWithAFreshSalt)
{
    const QString first = hashSecret(u"admin123"_s);
    const QString second = hashSecret(u"admin123"_s);
    // "$2a$10$" is 7 characters; with 22 of salt and 31 of digest the whole hash is 60.
    EXPECT_TRUE(first.startsWith(u"$2a$10$"_s)) << first.toStdString();
    EXPECT_EQ(first.size(), 60);
    EXPECT_NE(first, second);
    EXPECT_TRUE(verifySecret(u"admin123"_s, first));
    EXPECT_TRUE(verifySecret(u"admin123"_s, second));
}

TEST(PasswordHasher, RefusesWrongSecrets)
{
    const QString hash = hashSecret(u"كلمة سر"_s);
    EXPECT_TRUE(verifySecret(u"كلمة سر"_s, hash));
    for (const QString& wrong : {u"كلمة سر "_s, u""_s, u"admin123"_s}) {
        EXPECT_FALSE(verifySecret(wrong, hash)) << wrong.toStdString();
    }
}

TEST(PasswordHasher, VerifiesPublishedBcryptVectors)
{
    // Test vectors of the Openwall bcrypt implementation, cost 5.
    EXPECT_TRUE(verifySecret(u"U*U"_s, u"$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"_s));
    EXPECT_TRUE(verifySecret(u"U*U*"_s, u"$2a$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK"_s));
    // Same salt and digest as the "U*U" vector, so the one extra "*" alone must change the result.
    EXPECT_FALSE(verifySecret(u"U*U*"_s, u"$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"_s));
}

TEST(PasswordHasher, MalformedOrForeignHashesNeverMatch)
{
    const QString good = hashSecret(u"1234"_s);
    // Several entries are the good hash with one defect: one character short, one too many, the
    // "$" before the cost replaced, or cost 99, where bcrypt stops at 31.
    const QStringList malformed = {
        u""_s,
        u"1234"_s,
        u"$2a$10$"_s,
        good.left(59),
        good + u"x"_s,
        QString(good).replace(3, 1, u"x"_s),
        QString(good).replace(4, 2, u"99"_s),
        // Genuine DES and SHA-512 crypt hashes of "1234": crypt would accept them, we do not.
        u"abWMpd9uBwR.g"_s,
        u"$6$saltsalt$/alWecYH7Ry7BmdtYwV3ObFkYwJ96i4zoGSMR09J7xkAoFGB7iwoQytRgpR6rkCCVBVNkvTdkdDjhKYVJ8L2T."_s,
    };
    for (const QString& hash : malformed) {
        EXPECT_FALSE(verifySecret(u"1234"_s, hash)) << hash.toStdString();
    }
    // Shows that the refusals above come from the damage and not from the secret.
    EXPECT_TRUE(verifySecret(u"1234"_s, good));
}

TEST(PasswordHasher, SecretsLongerThanBcryptReadsAreRefusedNotCut)
{
    // "é" is two bytes in UTF-8: 36 of them are exactly 72 bytes, one more ASCII letter is 73.
    const QString longest = QString(36, QChar(u'é'));
    const QString tooLong = longest + u"a"_s;
    ASSERT_EQ(longest.toUtf8().size(), 72);
    ASSERT_EQ(tooLong.size(), 37);

    const QString hash = hashSecret(longest);
    EXPECT_TRUE(verifySecret(longest, hash));
    EXPECT_THROW(hashSecret(tooLong), ValidationException);
    EXPECT_FALSE(verifySecret(tooLong, hash));
    EXPECT_THROW(hashSecret(QString(u"ab\0cd"_s)), ValidationException);
    // A C string ends at the NUL, so a check that passed the secret on unexamined would see only
    // "ab" and match.
    EXPECT_FALSE(verifySecret(QString(u"ab\0cd"_s), hashSecret(u"ab"_s)));
}

} // namespace
} // namespace zavod
