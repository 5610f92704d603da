/*
 * Runs readLanServerSettings over small settings tables and checks both halves of its result: the
 * settings to use, and the list of values it had to make up because the stored ones were missing
 * or unfit. The cases start from completeTable(), which leaves nothing to generate, and then
 * change or remove the key under test, so an entry in `generated` can come from that key alone.
 * The random pairing code is also drawn directly, many times, to check its range and spread.
 */
#include "phone_server/lan_server_settings.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A table with a server id, a pairing code and a relay secret, so that nothing is generated
// unless a case takes one away.
QHash<QString, QString> completeTable()
{
    // The secret is 16 bytes, the shortest length that is kept, so it does not turn up in
    // `generated`.
    return {{u"lan_server_id"_s, u"0b7d4f2e-0000-4000-8000-000000000001"_s},
        {u"lan_pairing_code"_s, u"482913"_s},
        {u"turn_secret"_s, QString::fromLatin1(QByteArray(16, 'k').toBase64())}};
}

// Drops the values, since generated ones are random and can be compared by key alone.
QStringList generatedKeys(const LanSettingsRead& read)
{
    QStringList keys;
    for (const auto& [key, value] : read.generated) {
        keys.append(key);
    }
    return keys;
}

TEST(LanServerSettingsTest, PortsOutsideTheRangeOrNotNumbersFallBackToTheDefault)
{
    // No value means that the key is left out of the table, which differs from an empty text
    // stored under it.
    struct Case {
        std::optional<QString> value;
        int port;
    };
    // The pairs 1023/1024 and 65535/70000 mark the two ends of the accepted range. A fraction is
    // refused as a whole: "8790.5" gives 8787 and is not cut down to 8790.
    const Case cases[] = {
        {u"80"_s, 8787},
        {u"70000"_s, 8787},
        {u"abc"_s, 8787},
        {std::nullopt, 8787},
        {u""_s, 8787},
        {u"1023"_s, 8787},
        {u"1024"_s, 1024},
        {u"8790"_s, 8790},
        {u"65535"_s, 65535},
        {u"65001"_s, 65001},
        {u"8790.5"_s, 8787},
    };
    for (const Case& c : cases) {
        QHash<QString, QString> table = completeTable();
        if (c.value) {
            table.insert(u"lan_server_port"_s, *c.value);
        }
        EXPECT_EQ(readLanServerSettings(table, true).settings.port, c.port)
            << c.value.value_or(u"none"_s).toStdString();
    }
}

TEST(LanServerSettingsTest, PlainValuesFollowTheirRules)
{
    // A row sets one key but states all four results, so a value that spills over into another
    // setting fails too.
    struct Case {
        QString key;
        std::optional<QString> value;
        bool enabled;
        QString name;
        QString mode;
        QString language;
    };
    // Just the exact text "0" switches the server off; "false" and " 0" leave it on. The business
    // mode is matched in any letter case and returned in lower case ("Restaurant" gives
    // "restaurant"), while the locale is matched exactly, so "AR" falls back to "en".
    const Case cases[] = {
        {u"lan_server_enabled"_s, u"0"_s, false, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
        {u"lan_server_enabled"_s, u"false"_s, true, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
        {u"lan_server_enabled"_s, u" 0"_s, true, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
        {u"lan_server_enabled"_s, std::nullopt, true, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
        {u"store_name"_s, u"   "_s, true, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
        {u"store_name"_s, u"  Café Nour "_s, true, u"Café Nour"_s, u"cafe"_s, u"en"_s},
        {u"business_mode"_s, u"Restaurant"_s, true, u"ZAVOD POS"_s, u"restaurant"_s, u"en"_s},
        {u"business_mode"_s, u"retail"_s, true, u"ZAVOD POS"_s, u"retail"_s, u"en"_s},
        {u"business_mode"_s, u"bakery"_s, true, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
        {u"locale"_s, u"ar"_s, true, u"ZAVOD POS"_s, u"cafe"_s, u"ar"_s},
        {u"locale"_s, u"AR"_s, true, u"ZAVOD POS"_s, u"cafe"_s, u"en"_s},
    };
    for (const Case& c : cases) {
        QHash<QString, QString> table = completeTable();
        if (c.value) {
            table.insert(c.key, *c.value);
        }
        const LanServerSettings s = readLanServerSettings(table, true).settings;
        const std::string label = c.key.toStdString() + "=" + c.value.value_or(u"none"_s).toStdString();
        EXPECT_EQ(s.enabled, c.enabled) << label;
        EXPECT_EQ(s.serverName, c.name) << label;
        EXPECT_EQ(s.businessMode, c.mode) << label;
        EXPECT_EQ(s.language, c.language) << label;
    }
}

TEST(LanServerSettingsTest, PairingCodesThatAreNotSixDigitsAreReplacedAndSaved)
{
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> kept; // nothing: replaced
    };
    // The Arabic-Indic digits are digits to Unicode, yet the code is replaced, so a check with
    // QChar::isDigit would be too wide. Blanks around a good code are trimmed without counting as
    // a change to save. "000000" is kept although newPairingCode starts at 100000.
    const Case cases[] = {
        {u"12345"_s, std::nullopt},
        {u"1234567"_s, std::nullopt},
        {u"12a456"_s, std::nullopt},
        {u"١٢٣٤٥٦"_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
        {u" 123456 "_s, u"123456"_s},
        {u"000000"_s, u"000000"_s},
    };
    for (const Case& c : cases) {
        QHash<QString, QString> table = completeTable();
        // completeTable() brings a valid code, which would hide the case of a missing key.
        table.remove(u"lan_pairing_code"_s);
        if (c.stored) {
            table.insert(u"lan_pairing_code"_s, *c.stored);
        }
        const LanSettingsRead read = readLanServerSettings(table, true);
        const std::string label = c.stored.value_or(u"none"_s).toStdString();
        if (c.kept) {
            EXPECT_EQ(read.settings.pairingCode, *c.kept) << label;
            EXPECT_TRUE(read.generated.isEmpty()) << label;
        } else {
            EXPECT_EQ(read.settings.pairingCode.size(), 6) << label;
            // Fatal, because the next check reads the first entry.
            ASSERT_EQ(read.generated.size(), 1) << label;
            // The code in use and the code handed back for saving must be the same one, or the
            // next read would find another code than the phones were shown.
            EXPECT_EQ(read.generated[0], std::pair(u"lan_pairing_code"_s, read.settings.pairingCode))
                << label;
        }
    }
}

TEST(LanServerSettingsTest, GeneratedPairingCodesAreSixDigitsFromTheWholeRange)
{
    // With 10000 even draws from 900000 values about 55 repeat, so some 9945 differ and the limit
    // of 9000 leaves ample room. Each end band holds 100000 values, a ninth of the range, or about
    // 1111 draws.
    QSet<QString> seen;
    int below200000 = 0;
    int above900000 = 0;
    for (int i = 0; i < 10000; ++i) {
        const QString code = newPairingCode();
        bool ok = false;
        const int value = code.toInt(&ok);
        // The size and the range are both needed: toInt also takes a sign, so "+12345" has six
        // characters but fails as 12345.
        ASSERT_TRUE(ok && code.size() == 6 && value >= 100000 && value <= 999999) << code.toStdString();
        seen.insert(code);
        below200000 += value < 200000 ? 1 : 0;
        above900000 += value >= 900000 ? 1 : 0;
    }
    // Random, not a counter or a constant: both ends of the range turn up.
    EXPECT_GT(seen.size(), 9000);
    EXPECT_GT(below200000, 0);
    EXPECT_GT(above900000, 0);
}

TEST(LanServerSettingsTest, RelaySecretsShorterThanSixteenBytesAreReplaced)
{
    struct Case {
        std::optional<QString> stored;
        bool kept;
    };
    // The length is counted after decoding. Twelve bytes make a base64 text of 16 characters,
    // which is still too short; sixteen bytes make 24 characters and are kept.
    const Case cases[] = {
        {QString::fromLatin1(QByteArray(12, 'x').toBase64()), false},
        {QString::fromLatin1(QByteArray(16, 'x').toBase64()), true},
        {u"  "_s + QString::fromLatin1(QByteArray(32, 'y').toBase64()) + u"\n"_s, true},
        {u"not base64 at all!"_s, false},
        {u""_s, false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        QHash<QString, QString> table = completeTable();
        table.remove(u"turn_secret"_s);
        if (c.stored) {
            table.insert(u"turn_secret"_s, *c.stored);
        }
        const LanSettingsRead read = readLanServerSettings(table, true);
        const std::string label = c.stored.value_or(u"none"_s).toStdString();
        if (c.kept) {
            // The decoded value is used unchecked, so a row marked as kept must hold a text that
            // decodes.
            EXPECT_EQ(read.settings.turnSecret, *decodeTurnSecret(*c.stored)) << label;
            EXPECT_TRUE(read.generated.isEmpty()) << label;
        } else {
            ASSERT_EQ(generatedKeys(read), QStringList{u"turn_secret"_s}) << label;
            const QString fresh = read.generated[0].second;
            // 32 bytes fill eleven base64 groups of four characters, padding included: 44.
            EXPECT_EQ(fresh.size(), 44) << label;
            EXPECT_EQ(decodeTurnSecret(fresh)->size(), 32) << label;
            EXPECT_EQ(read.settings.turnSecret, *decodeTurnSecret(fresh)) << label;
        }
    }
    // Not read at all while the running server has its secret.
    QHash<QString, QString> table = completeTable();
    // The secret is missing here, yet with false as the second argument none is made or reported
    // and the setting stays empty.
    table.remove(u"turn_secret"_s);
    const LanSettingsRead read = readLanServerSettings(table, false);
    EXPECT_TRUE(read.generated.isEmpty());
    EXPECT_TRUE(read.settings.turnSecret.isEmpty());
}

TEST(LanServerSettingsTest, AMissingServerIdIsMadeAsANewUuid)
{
    // The key stays in the table, once with a null text and once with blanks; both count as no id.
    for (const QString& stored : {QString(), u"   "_s}) {
        QHash<QString, QString> table = completeTable();
        table.insert(u"lan_server_id"_s, stored);
        const LanSettingsRead read = readLanServerSettings(table, true);
        // A UUID written with its hyphens but without braces has 36 characters; with braces it
        // would have 38.
        EXPECT_EQ(read.settings.serverId.size(), 36);
        EXPECT_EQ(generatedKeys(read), QStringList{u"lan_server_id"_s});
    }
    QHash<QString, QString> table = completeTable();
    // An id need not look like a UUID to be kept; it just loses the blanks around it.
    table.insert(u"lan_server_id"_s, u"  kept-id "_s);
    EXPECT_EQ(readLanServerSettings(table, true).settings.serverId, u"kept-id"_s);
}

} // namespace
} // namespace zavod
