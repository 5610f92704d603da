/*
 * Fills the public fields of a WaiterFormState, validates it and submits it through the
 * controller, then reads back the stored waiter, the holder of a PIN and the notification shown.
 * The fixture's database lies beneath, so a refusal is judged by the rows left behind as well as
 * by the returned false. Editing tests build the form from a waiter read from storage; creating
 * tests start from an empty form. DigitsOnlyFormatter, which cleans typed digits, is tested on its
 * own without the fixture.
 */
#include "cafe/digits_only_formatter.h"
#include "cafe/waiter_form_state.h"
#include "cafe/waiter_rules.h"
#include "core/translations.h"
#include "core/validators.h"
#include "support/table_cases.h"
#include "waiters_screen_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The begin and end iterators come from two separate calls, so allWaiterPermissions() has to hand
// out the same container each time.
WaiterPermissions everyPermission()
{
    return WaiterPermissions(allWaiterPermissions().begin(), allWaiterPermissions().end());
}

class WaiterFormTest : public test::WaitersScreenTest {
protected:
    // A waiter made through the repository, with a PIN when given.
    Waiter made(const QString& username, const std::optional<QString>& pin = std::nullopt)
    {
        // Only "sara" gets a full name here, because the expected notifications speak of "Sara";
        // other waiters are added with none given.
        const Waiter stored = addWaiter(username, pin, username == u"sara"_s ? u"Sara"_s : QString());
        return storedWaiter(stored.id);
    }

    // Looks the PIN up as a sign-in would and gives the user name, so one comparison shows both
    // that the PIN works and whose it is; nullopt means nobody holds it.
    std::optional<QString> pinHolder(const QString& pin)
    {
        const std::optional<Waiter> found = test::await(waiters.findByPin(pin));
        return found ? std::optional(found->username) : std::nullopt;
    }

    bool submit(const WaiterFormState& form) { return test::await(form.submit(controller())); }
};

TEST_F(WaiterFormTest, ANewWaiterStartsWithEveryPermissionAndMaySaveNone)
{
    struct Case {
        bool uncheckAll;
        WaiterPermissions stored;
    };
    // The first case saves the form's defaults, the second an empty set, which must be stored as
    // empty and not turned back into the defaults.
    const QList<Case> cases{{false, everyPermission()}, {true, {}}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uncheckAll);
        WaiterFormState form;
        EXPECT_EQ(form.selectedPermissions, everyPermission());
        EXPECT_EQ(form.title(), u"New waiter"_s);
        EXPECT_FALSE(form.pinStatusText().isEmpty());
        form.fullName = u" Sara "_s;
        // Both rounds write to the same database and user names are unique, so the counter gives
        // sara1 and then sara2.
        form.username = u"sara%1"_s.arg(++n);
        form.password = u"pass"_s;
        if (c.uncheckAll) {
            for (WaiterPermission permission : allWaiterPermissions()) {
                form.setPermission(permission, false);
            }
        }
        ASSERT_TRUE(form.validate().isValid());
        // Cleared so that the notification checked below can only come from this submit.
        clearNotifications();
        ASSERT_TRUE(submit(form));
        const std::optional<Waiter> stored = test::await(waiters.findByUsername(form.username));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->permissions, c.stored);
        EXPECT_EQ(stored->fullName, u"Sara"_s);
        // An empty PIN field makes no PIN.
        EXPECT_FALSE(stored->hasPin);
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().message, u"Waiter account for Sara created."_s);
    }
}

TEST_F(WaiterFormTest, RemovingThePinEmptiesTheFieldAndUndoDoesNotBringTheTypedPinBack)
{
    const Waiter sara = made(u"sara"_s, u"4321"_s);
    WaiterFormState form(sara);
    EXPECT_EQ(form.pinStatus(), WaiterFormState::PinStatus::isSet);
    EXPECT_EQ(form.pinLabel(), trKey(u"waiters.newPin"_s));
    EXPECT_EQ(form.removePinLabel(), trKey(u"waiters.removePin"_s));
    // Typed before the toggle, so that there is something for the removal to clear.
    form.pin = u"5555"_s;

    form.toggleRemovePin();
    EXPECT_TRUE(form.pin.isEmpty());
    EXPECT_FALSE(form.pinFieldInUse());
    EXPECT_EQ(form.pinStatusText(), trKey(u"waiters.pinWillBeRemoved"_s));
    EXPECT_EQ(form.removePinLabel(), trKey(u"waiters.undo"_s));

    // The second toggle takes the removal back: the field can be used again and the stored PIN
    // still counts as set, but 5555 is gone.
    form.toggleRemovePin();
    EXPECT_TRUE(form.pinFieldInUse());
    EXPECT_TRUE(form.pin.isEmpty());
    EXPECT_EQ(form.pinStatus(), WaiterFormState::PinStatus::isSet);

    // Saved with the removal set, digits typed meanwhile are not a new PIN.
    form.toggleRemovePin();
    form.pin = u"6666"_s;
    EXPECT_EQ(form.pinToSend(), std::nullopt);
    ASSERT_TRUE(submit(form));
    EXPECT_FALSE(storedWaiter(sara.id).hasPin);
    // 6666 was typed while removal was set, so it was not written, and 4321 was removed; neither
    // finds a waiter.
    EXPECT_EQ(pinHolder(u"6666"_s), std::nullopt);
    EXPECT_EQ(pinHolder(u"4321"_s), std::nullopt);
    EXPECT_EQ(lastNotification().message, u"Waiter Sara updated."_s);
}

TEST_F(WaiterFormTest, APinIsSetChangedOrKeptAsTheFieldSays)
{
    const Waiter sara = made(u"sara"_s, u"4321"_s);
    // After the submit, holds must find sara and loses must find nobody.
    struct Case {
        QString typed;
        QString holds;
        QString loses;
    };
    // An empty field keeps the PIN; digits change it.
    const QList<Case> cases{{QString(), u"4321"_s, u"9999"_s}, {u"123456"_s, u"123456"_s, u"4321"_s}};
    // The order matters: the first round relies on 4321 from the setup, and the second replaces it
    // with 123456.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        WaiterFormState form(storedWaiter(sara.id));
        form.pin = c.typed;
        ASSERT_TRUE(form.validate().isValid());
        ASSERT_TRUE(submit(form));
        EXPECT_EQ(pinHolder(c.holds), u"sara"_s);
        EXPECT_EQ(pinHolder(c.loses), std::nullopt);
    }
}

TEST_F(WaiterFormTest, ADisabledAccountsPinFieldIsOutOfUseAndSendsNoPin)
{
    const Waiter omar = insertWaiter(u"omar"_s, u"Omar"_s, false);
    WaiterFormState form(omar);
    EXPECT_TRUE(form.isDisabled());
    EXPECT_FALSE(form.pinFieldInUse());
    EXPECT_EQ(form.pinHelper(), u"Enable this account first, then give it a PIN."_s);
    EXPECT_FALSE(form.offersRemovePin());
    // Two digits would fail the PIN format in a usable field; here the form still validates,
    // because a field out of use is neither checked nor sent.
    form.pin = u"12"_s;
    EXPECT_TRUE(form.validate().isValid());
    EXPECT_EQ(form.pinToSend(), std::nullopt);
    ASSERT_TRUE(submit(form));
    EXPECT_FALSE(storedWaiter(omar.id).hasPin);

    const WaiterFormState fresh;
    EXPECT_EQ(fresh.pinHelper(), trKey(u"waiters.pinHelper"_s));
    EXPECT_EQ(fresh.pinLabel(), trKey(u"waiters.pin"_s));
}

TEST_F(WaiterFormTest, FieldChecksNameTheFieldThatFails)
{
    // Each change spoils one field of an otherwise valid form; field is the key under which the
    // error must appear.
    struct Case {
        const char* name;
        std::function<void(WaiterFormState&)> change;
        QString field;
        QString message;
    };
    const QString pinFormat = trKey(u"waiters.error.pinFormat"_s, {{u"min"_s, u"4"_s}, {u"max"_s, u"6"_s}});
    const QList<Case> cases{
        {"blank name", [](WaiterFormState& f) { f.fullName = u"   "_s; }, WaiterFormState::kFullName,
            trKey(u"waiters.error.nameRequired"_s)},
        {"blank user name", [](WaiterFormState& f) { f.username = u" "_s; }, WaiterFormState::kUsername,
            trKey(u"waiters.error.usernameRequired"_s)},
        {"bad user name", [](WaiterFormState& f) { f.username = u"a b"_s; }, WaiterFormState::kUsername,
            usernameRuleMessage()},
        {"bad phone", [](WaiterFormState& f) { f.phone = u"12"_s; }, WaiterFormState::kPhone,
            *validatePhone(u"12"_s)},
        {"short password", [](WaiterFormState& f) { f.password = u"abc"_s; }, WaiterFormState::kPassword,
            trKey(u"waiters.error.passwordShort"_s, {{u"min"_s, u"4"_s}})},
        {"three digits", [](WaiterFormState& f) { f.pin = u"123"_s; }, WaiterFormState::kPin, pinFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaiterFormState form;
        form.fullName = u"Sara"_s;
        form.username = u"sara"_s;
        form.password = u"    "_s; // four blanks are a password
        // Shows that the starting form is valid, so the error found below comes from the change
        // alone.
        ASSERT_TRUE(form.validate().isValid());
        c.change(form);
        const FieldErrors errors = form.validate();
        EXPECT_EQ(errors.firstInvalid(), c.field);
        EXPECT_EQ(errors.error(c.field), c.message);
    }
    // The rule counts blanks as characters and does not trim: four blanks pass, three letters
    // fail.
    EXPECT_EQ(waiterPasswordError(u"    "_s), std::nullopt);
    EXPECT_EQ(waiterPasswordError(u"abc"_s), trKey(u"waiters.error.passwordShort"_s, {{u"min"_s, u"4"_s}}));
}

TEST(DigitsOnlyFormatterTest, ArabicIndicDigitsBecomeAsciiAndTheRestIsDropped)
{
    // A nullopt result means the text can stay as typed, while an empty string means nothing of it
    // was left. Both Arabic-Indic digits such as U+0666 and the extended ones such as U+06F5 are
    // turned into ASCII.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"1234"_s, std::nullopt},
        {u"12a3"_s, u"123"_s},
        {u"\u0661\u0662\u0663\u0664"_s, u"1234"_s},
        {u"x\u06F5a\u0666 9"_s, u"569"_s},
        {u"abc"_s, u""_s},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(DigitsOnlyFormatter::format(typed), expected) << typed.toStdString();
    }
    DigitsOnlyFormatter formatter;
    QString input = u"1a\u0662"_s;
    int pos = 1;
    EXPECT_EQ(formatter.validate(input, pos), QValidator::Acceptable);
    EXPECT_EQ(input, u"12"_s);
    EXPECT_EQ(pos, 2);
}

TEST_F(WaiterFormTest, ATakenNameOrPinIsReportedUnderTheTitleAndARefusedPinSavesNothing)
{
    const Waiter sara = made(u"sara"_s, u"4321"_s);
    const Waiter omar = made(u"omar"_s, u"8765"_s);
    struct Case {
        const char* name;
        // Without a waiter the form creates an account; with one it edits that account.
        std::optional<Waiter> editing;
        QString username;
        QString pin;
        QString message;
    };
    const QList<Case> cases{
        {"new, name taken", std::nullopt, u"sara"_s, QString(),
            trKey(u"waiters.error.usernameTaken"_s, {{u"username"_s, u"sara"_s}})},
        {"new, PIN taken", std::nullopt, u"nour"_s, u"4321"_s, trKey(u"waiters.error.pinTaken"_s)},
        {"edit, PIN taken", omar, u"omar2"_s, u"4321"_s, trKey(u"waiters.error.pinTaken"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the whole table, so that any partial write shows, such as the name "Renamed"
        // or the new user name omar2 in the last case.
        const ValueRows before = tableRows(u"waiters"_s);
        WaiterFormState form(c.editing);
        form.fullName = u"Renamed"_s;
        form.username = c.username;
        form.password = u"secret"_s;
        form.pin = c.pin;
        clearNotifications();
        EXPECT_FALSE(submit(form));
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, u"Waiters"_s);
        EXPECT_EQ(lastNotification().message, c.message);
        EXPECT_EQ(tableRows(u"waiters"_s), before);
        // The form keeps what was typed.
        EXPECT_EQ(form.username, c.username);
    }
    // The contested PIN still belongs to its first holder after all the refusals.
    EXPECT_EQ(pinHolder(u"4321"_s), u"sara"_s);
    EXPECT_EQ(storedWaiter(sara.id).fullName, sara.fullName);
}

TEST_F(WaiterFormTest, ThePinIsWrittenFirstAndStaysWhenTheUpdateIsRefused)
{
    const Waiter sara = made(u"sara"_s);
    // Omar exists only to make his user name taken; sara starts without a PIN.
    made(u"omar"_s);
    WaiterFormState form(sara);
    form.fullName = u"Sara Renamed"_s;
    form.username = u"omar"_s;
    form.pin = u"2468"_s;
    EXPECT_FALSE(submit(form));
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    // The PIN is stored before the account update runs into the taken name, and it is not rolled
    // back. A false from submit on an edit therefore does not mean that nothing changed.
    EXPECT_EQ(pinHolder(u"2468"_s), u"sara"_s);
    EXPECT_EQ(storedWaiter(sara.id).fullName, sara.fullName);
    EXPECT_EQ(storedWaiter(sara.id).username, u"sara"_s);
}

TEST_F(WaiterFormTest, AResetReplacesThePasswordAndSignsOutEveryPhone)
{
    const Waiter sara = made(u"sara"_s);
    // Two sessions, so that signing out just one phone would fail the count below.
    insertSession(sara.id);
    insertSession(sara.id);
    const QString oldHash = storedWaiter(sara.id).passwordHash;
    clearNotifications();
    ASSERT_TRUE(test::await(controller().resetPassword(sara, u"    "_s)));
    EXPECT_EQ(lastNotification().message, u"Password of Sara reset \u2014 signed out of all phones."_s);
    EXPECT_EQ(activeSessions(sara.id), 0);
    EXPECT_NE(storedWaiter(sara.id).passwordHash, oldHash);

    clearNotifications();
    // Three characters are below the minimum of four, so this reset is refused with an error
    // notification.
    EXPECT_FALSE(test::await(controller().resetPassword(sara, u"abc"_s)));
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
}

} // namespace
} // namespace zavod
