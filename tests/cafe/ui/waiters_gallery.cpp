/*
 * Takes one filled waiters screen through ten states and saves a picture of each, once in English
 * and once in Arabic. The steps share one database, controller and fake server, so their order
 * matters: each picture shows what the earlier steps left behind. A dialog is opened, saved and
 * closed before the next one, as the grab includes the dialogs over the window.
 */
#include "cafe/ui/waiter_connect_dialog.h"
#include "cafe/ui/waiter_form_dialog.h"
#include "cafe/ui/waiter_password_dialog.h"
#include "cafe/ui/waiters_view.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/labeled_field.h"
#include "waiters_ui_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// Pictures of the waiters screen and its dialogs for a person to look at, written to the folder
// in ZAVOD_SHOTS (or /tmp/zavod_waiters). A program of its own, built with the suites but not run
// by CTest: build/dev/tests/cafe/ui/waiters_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    // An unset variable and an empty one both read as an empty string and lead to the default
    // folder.
    const QString chosen = qEnvironmentVariable("ZAVOD_SHOTS");
    return chosen.isEmpty() ? u"/tmp/zavod_waiters"_s : chosen;
}

class WaitersGallery : public test::WaitersUiTest, public ::testing::WithParamInterface<const char*> {
public:
    // The base SetUp chooses English, so the language of this run has to be set after it. mkpath
    // also creates missing parent folders and accepts one that already exists.
    void SetUp() override
    {
        WaitersUiTest::SetUp();
        QDir().mkpath(folder());
        test::useLook(ThemeBrightness::light, language());
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    // Events are drained first so that the picture shows the finished layout. The name 01_cards in
    // English becomes 01_cards_en.png in the chosen folder. A failed write ends only this
    // function, so the test goes on to the next picture.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = folder() + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // Does nothing to the window when no dialog of type T is open. Draining afterwards lets the
    // close take effect before the next dialog opens.
    template <typename T> void closeDialog()
    {
        if (T* dialog = openDialog<T>()) {
            dialog->reject();
        }
        test::drainEvents();
    }
};

TEST_P(WaitersGallery, Screens)
{
    test::FakeLanServer& server = startFakeServer();
    server.lanAddresses = QStringList{u"192.168.1.5"_s, u"10.0.0.2"_s};
    const Waiter sara = storedWaiter(addWaiter(u"sara"_s, u"4321"_s, u"Sara Ali"_s).id);
    // sara was read before this update and keeps the old values, so later steps that need the
    // phone number and full permissions must read her again.
    test::await(waiters.update(sara.copyWith(sara.username, sara.fullName, u"0100 123 4567"_s, false,
        std::nullopt, WaiterPermissions(allWaiterPermissions().begin(), allWaiterPermissions().end()))));
    insertWaiter(u"omar"_s, u"Omar Hassan"_s, false);
    insertWaiter(u"nour"_s, u"Nour El-Din Mahmoud Abdel Rahman"_s, true,
        u"open_table,add_items,edit_items,remove_items,request_bill,transfer_table"_s,
        u"2026-03-04T17:05:00.000Z"_s);
    const Waiter arabic = insertWaiter(u"khaled"_s,
        u"\u062E\u0627\u0644\u062F \u0645\u062D\u0645\u0648\u062F"_s, true, u"open_table,add_items"_s);
    const Waiter omar = storedWaiter(test::await(waiters.findByUsername(u"omar"_s))->id);
    const QString table = addTable(u"T1"_s).id;
    insertOrder({table, u"open"_s, sara.id, u"waiter"_s, sara.id, QDateTime::currentDateTimeUtc()});
    // Without this the list would leave out Omar, whose account is disabled. It is set before the
    // page loads.
    controller().showDisabled = true;
    WaitersView* view = showScreen();
    // Two phones for Sara and one for Khaled, connected after the page is up, so the cards have to
    // pick them up live.
    server.connectPhone(sara.id, u"192.168.1.20"_s);
    server.connectPhone(sara.id, u"192.168.1.21"_s);
    server.connectPhone(arabic.id, u"192.168.1.22"_s);
    save(u"01_cards"_s);

    WaiterFormDialog::open(&controller(), std::nullopt, view);
    test::drainEvents();
    save(u"02_form_new"_s);
    closeDialog<WaiterFormDialog>();

    // Read again by id, so the form gets the record with the update made above.
    WaiterFormDialog::open(&controller(), storedWaiter(sara.id), view);
    test::drainEvents();
    save(u"03_form_edit_pin_set"_s);
    // Acts on the form that is still open, so this picture differs from the last one only by the
    // pending PIN removal.
    openDialog<WaiterFormDialog>()->removePinButton()->click();
    save(u"04_form_edit_pin_removed"_s);
    closeDialog<WaiterFormDialog>();

    WaiterFormDialog::open(&controller(), omar, view);
    test::drainEvents();
    save(u"05_form_edit_disabled"_s);
    closeDialog<WaiterFormDialog>();

    WaiterPasswordDialog::open(&controller(), sara, view);
    test::drainEvents();
    save(u"06_password"_s);
    closeDialog<WaiterPasswordDialog>();

    test::await(controller().onCardAction(u"disable"_s, sara));
    // The fixture records the request instead of showing a dialog, so one is built from it by
    // hand. The check must stop the test here, because last() on an empty list is not allowed.
    ASSERT_FALSE(dialogs().confirmRequests.isEmpty());
    auto* confirm = new ConfirmDialog(dialogs().confirmRequests.last(), IconGlyph::warning, window());
    confirm->open();
    save(u"07_disable_confirm"_s);
    // Deleted directly rather than through closeDialog, so that it is gone before the next dialog
    // appears.
    delete confirm;

    view->openConnectPhoneDialog();
    test::drainEvents();
    save(u"08_connect_phone"_s);
    closeDialog<WaiterConnectDialog>();

    server.lanAddresses = QStringList();
    // The new window replaces the old one along with its page, so view must not be used from here
    // on. The controller is closed too, because showScreen opens it again.
    resizeWindow(QSize(1100, 800));
    controller().close();
    showScreen();
    save(u"09_narrow_header"_s);

    // No new page is built: the one on show has to react to the changed session by itself.
    signInAsCashier();
    test::drainEvents();
    save(u"10_restricted"_s);
}

// Each code gives a full run on a fresh fixture. The code is part of the file name, so the runs do
// not overwrite each other's pictures.
INSTANTIATE_TEST_SUITE_P(Languages, WaitersGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
