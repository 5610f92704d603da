/*
 * Checks the rules shared by the user screens and services: cleaning a typed PIN, validating a
 * username and refusing users who may not manage accounts. The first two are plain functions
 * tested on values alone. The permission check reads the session and reports through the
 * registered notification sink, so it gets a fixture that signs users in and records what is
 * shown.
 */
#include "core/errors.h"
#include "core/service_registry.h"
#include "data/seed.h"
#include "users/user_rules.h"

#include "support/recording_notification_sink.h"
#include "support/table_cases.h"
#include "support/users_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(UserRules, PinsAsTypedIntoAForm)
{
    // Blank input means "no PIN" and gives nullopt, not an empty string. Digits from either Arabic
    // set become ASCII.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u" 1234 "_s, u"1234"_s},
        {u"\u0661\u0662\u0663\u0664"_s, u"1234"_s},       // Arabic-Indic
        {u"\u06F5\u06F6\u06F7\u06F8\u06F9"_s, u"56789"_s}, // Eastern Arabic-Indic
    };
    test::expectEach(pinFromInput, cases);
}

TEST(UserRules, UserNamesAreNormalisedThenJudged)
{
    EXPECT_EQ(ensureValidUsername(u"  user\u0661\u0662 "_s), u"user12"_s);
    // The limit counts characters, not bytes: 32 Arabic letters pass although they take 64 bytes
    // in UTF-8, and 33 fail.
    EXPECT_EQ(ensureValidUsername(QString(32, QChar(0x0628))), QString(32, QChar(0x0628)));
    EXPECT_THROW(ensureValidUsername(QString(33, QChar(0x0628))), ValidationException);
    EXPECT_THROW(ensureValidUsername(u"a\u200Bb"_s), ValidationException); // two letters once the mark goes
}

class ManageUsersCheckTest : public test::UsersTest {
public:
    void SetUp() override
    {
        UsersTest::SetUp();
        // Registered after the base SetUp has prepared the test environment, so that
        // ensureCanManageUsers reports to this recorder.
        services().registerPermanent<NotificationSink>(sink);
    }

    std::shared_ptr<test::RecordingNotificationSink> sink = std::make_shared<test::RecordingNotificationSink>();
};

TEST_F(ManageUsersCheckTest, RefusesWithANotificationUnlessTheUserMayManageUsers)
{
    createUser(u"mona"_s, UserRole::manager, u"monapass"_s);
    const struct {
        std::optional<QString> username;
        QString password;
        bool allowed;
    } cases[] = {
        {std::nullopt, {}, false},
        {u"mona"_s, u"monapass"_s, false},
        {u"admin"_s, initialOwnerPassword(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.username.value_or(u"nobody"_s).toStdString());
        // Every case starts signed out, so the first one, without a username, really tests the
        // check with nobody signed in.
        test::await(session().logout());
        if (c.username) {
            test::await(session().signInWithPassword(*c.username, c.password));
        }
        // Cleared after signing in, so that only what the check itself shows is counted.
        sink->shown.clear();
        EXPECT_EQ(ensureCanManageUsers(), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(sink->shown.isEmpty());
        } else {
            // Asserted, not expected, because the lines below read the first entry.
            ASSERT_EQ(sink->shown.size(), 1);
            EXPECT_EQ(sink->shown[0].kind, NotificationKind::error);
            EXPECT_EQ(sink->shown[0].title, u"Permission"_s);
            EXPECT_EQ(sink->shown[0].message, u"You cannot manage users"_s);
        }
    }
}

} // namespace
} // namespace zavod
