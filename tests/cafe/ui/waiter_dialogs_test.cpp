/*
 * Checks the waiter form, the password dialog and the phone connection dialog as a user would work
 * them, by typing, pressing buttons and closing. Dialogs open over the fixture's window and are
 * looked up there or held in a QPointer, since closing may delete them. Saves and closes finish
 * later, so tests wait for the visible result before they read stored data or notifications.
 */
#include "cafe/ui/waiter_connect_dialog.h"
#include "cafe/ui/waiter_form_dialog.h"
#include "cafe/ui/waiter_password_dialog.h"
#include "core/scanner_input_service.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "waiters_ui_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Types `text` key by key, as a keyboard of any layout would.
void typeInto(QLineEdit* edit, const QString& text)
{
    // The character travels in the event's text and the key code stays unknown, so the edit's
    // input rules see letters, ASCII digits and Arabic digits in the same way.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &release);
    }
}

class WaiterDialogsTest : public test::WaitersUiTest {
protected:
    // Returns the dialog found over the window. When none appears the expectation fails but the
    // call still returns, with null, so a caller should check before using it.
    WaiterFormDialog* openForm(std::optional<Waiter> waiter)
    {
        WaiterFormDialog::open(&controller(), std::move(waiter), window());
        EXPECT_TRUE(test::waitFor([this] { return openDialog<WaiterFormDialog>() != nullptr; }));
        return openDialog<WaiterFormDialog>();
    }
};

TEST_F(WaiterDialogsTest, ThePinFieldFollowsRemoveAndUndoAndADisabledAccount)
{
    const Waiter sara = storedWaiter(addWaiter(u"sara"_s, u"4321"_s, u"Sara"_s).id);
    WaiterFormDialog* form = openForm(sara);
    ASSERT_NE(form, nullptr);
    // The scanner is paused while the form is open and must run again after it closes, which the
    // wait further down checks.
    EXPECT_TRUE(scanner().paused());
    QLineEdit* pin = form->pinField()->lineEdit();
    EXPECT_TRUE(pin->isEnabled());
    EXPECT_EQ(form->pinStatus()->text(), trKey(u"waiters.pinIsSet"_s));
    // Gives the field unsaved text, so that pressing remove has something to clear.
    typeInto(pin, u"5678"_s);

    form->removePinButton()->click();
    EXPECT_FALSE(pin->isEnabled());
    EXPECT_FALSE(form->pinEye()->isEnabled());
    EXPECT_TRUE(pin->text().isEmpty());
    EXPECT_EQ(form->pinStatus()->text(), trKey(u"waiters.pinWillBeRemoved"_s));
    EXPECT_EQ(form->removePinButton()->text(), trKey(u"waiters.undo"_s));

    // The second press is the undo. It enables the field again but does not bring back the typed
    // 5678.
    form->removePinButton()->click();
    EXPECT_TRUE(pin->isEnabled());
    EXPECT_TRUE(pin->text().isEmpty());
    EXPECT_EQ(form->removePinButton()->text(), trKey(u"waiters.removePin"_s));
    form->reject();
    ASSERT_TRUE(test::waitFor([this] {
        test::drainEvents();
        return !scanner().paused();
    }));

    // The last argument makes the account a disabled one, so its PIN field is locked from the
    // start and the helper text says why.
    const Waiter omar = insertWaiter(u"omar"_s, u"Omar"_s, false);
    WaiterFormDialog* disabled = openForm(omar);
    EXPECT_FALSE(disabled->pinField()->lineEdit()->isEnabled());
    EXPECT_EQ(disabled->pinField()->helper(), u"Enable this account first, then give it a PIN."_s);
    // The button does not exist at all for this waiter, so code that reaches for it must allow for
    // null.
    EXPECT_EQ(disabled->removePinButton(), nullptr);
}

TEST_F(WaiterDialogsTest, ThePinFieldTakesSixDigitsAndMakesArabicDigitsAscii)
{
    WaiterFormDialog* form = openForm(std::nullopt);
    QLineEdit* pin = form->pinField()->lineEdit();
    struct Case {
        QString typed;
        QString kept;
    };
    // The first case keeps six of seven digits, the second drops the letters between digits, and
    // the third turns U+0661 to U+0664 into 1234.
    const QList<Case> cases{
        {u"1234567"_s, u"123456"_s},
        {u"1a2b3c"_s, u"123"_s},
        {u"\u0661\u0662\u0663\u0664"_s, u"1234"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Cleared between cases, as leftover digits would count towards the limit of six.
        pin->clear();
        typeInto(pin, c.typed);
        EXPECT_EQ(pin->text(), c.kept);
    }
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    form->pinEye()->trigger();
    EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
}

TEST_F(WaiterDialogsTest, AFailedSaveKeepsTheFormOpenWithItsValuesAndACheckShowsUnderTheField)
{
    addWaiter(u"sara"_s, std::nullopt, u"Sara"_s);
    QPointer<WaiterFormDialog> form = openForm(std::nullopt);
    form->fullNameField()->setText(u"Nour"_s);
    form->usernameField()->setText(u"sara"_s);
    form->passwordField()->setText(u"secret"_s);
    // Three digits are under the minimum of four, so the form's own check stops the press and
    // marks the field.
    form->pinField()->setText(u"123"_s);
    form->primaryButton()->click();
    EXPECT_EQ(form->pinField()->error(),
        trKey(u"waiters.error.pinFormat"_s, {{u"min"_s, u"4"_s}, {u"max"_s, u"6"_s}}));

    // An empty PIN is allowed, which leaves the taken username as the only reason for the next
    // save to fail.
    form->pinField()->setText(QString());
    // Emptied first so that the wait below can only end on a notification from this save.
    clearNotifications();
    form->primaryButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !form->isSaving() && !notifications().isEmpty(); }));
    EXPECT_EQ(lastNotification().title, u"Waiters"_s);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->fullNameField()->text(), u"Nour"_s);
    EXPECT_EQ(form->usernameField()->text(), u"sara"_s);

    // Only the username changes. The other values are those the failed save left in the form, and
    // they are enough for this one to succeed.
    form->usernameField()->setText(u"nour"_s);
    form->primaryButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return form.isNull() || !form->isVisible(); }));
    EXPECT_EQ(lastNotification().message, u"Waiter account for Nour created."_s);
}

TEST_F(WaiterDialogsTest, ThePasswordDialogChecksTheLengthAndResets)
{
    const Waiter sara = storedWaiter(addWaiter(u"sara"_s, std::nullopt, u"Sara"_s).id);
    // Gives Sara a signed-in session, so the zero at the end shows that the reset ended it.
    insertSession(sara.id);
    WaiterPasswordDialog::open(&controller(), sara, window());
    ASSERT_TRUE(test::waitFor([this] { return openDialog<WaiterPasswordDialog>() != nullptr; }));
    QPointer<WaiterPasswordDialog> dialog = openDialog<WaiterPasswordDialog>();
    EXPECT_EQ(dialog->title(), u"New password for Sara"_s);
    dialog->passwordField()->setText(u"abc"_s);
    dialog->primaryButton()->click();
    EXPECT_EQ(
        dialog->passwordField()->error(), trKey(u"waiters.error.passwordShort"_s, {{u"min"_s, u"4"_s}}));
    // Four spaces meet the minimum of four, so the password is measured without trimming. Return
    // submits the dialog just as the button does.
    dialog->passwordField()->setText(u"    "_s);
    QTest::keyClick(dialog->passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return dialog.isNull() || !dialog->isVisible(); }));
    EXPECT_EQ(activeSessions(sara.id), 0);
}

TEST_F(WaiterDialogsTest, TheConnectCardRefreshesAtOpenAndOnEachTickAndStopsOnClose)
{
    test::FakeLanServer& server = startFakeServer();
    // Five milliseconds between refreshes lets the test see several ticks without a long wait.
    QPointer<WaiterConnectDialog> dialog = new WaiterConnectDialog(window(), std::chrono::milliseconds(5));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(server.refreshes, 0);
    dialog->show();
    // Building the dialog refreshes nothing; showing it refreshes once at once, before any tick.
    EXPECT_EQ(server.refreshes, 1);
    EXPECT_TRUE(dialog->card()->isRefreshing());
    EXPECT_EQ(dialog->card()->codeSize(), 220);
    EXPECT_EQ(dialog->card()->placeholderText(), u"The local network is not available."_s);
    // The first refresh came from showing the dialog, so three means that at least two ticks
    // followed.
    ASSERT_TRUE(test::waitFor([&] { return server.refreshes >= 3; }));
    QPointer<LanQrCard> card = dialog->card();
    dialog->closeButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return card.isNull() || !card->isRefreshing(); }));
    // Read only after refreshing has stopped, so a later difference could come only from a tick
    // that outlived the close.
    const int refreshes = server.refreshes;
    test::drainEvents();
    EXPECT_TRUE(card.isNull() || !card->isRefreshing());
    EXPECT_EQ(server.refreshes, refreshes);

    // Opened as the screen opens it, the card refreshes every twenty seconds.
    QPointer<WaiterConnectDialog> opened = WaiterConnectDialog::open(window());
    EXPECT_EQ(opened->card()->refreshInterval(), std::chrono::milliseconds(20000));
    // At this interval no tick is due yet, so the one extra refresh is the one made on opening.
    EXPECT_EQ(server.refreshes, refreshes + 1);
    opened->close();
    // Closing must also delete the dialog, which happens later in the event loop, so events are
    // drained on each try.
    ASSERT_TRUE(test::waitFor([&] {
        test::drainEvents();
        return opened.isNull();
    }));
}

} // namespace
} // namespace zavod
