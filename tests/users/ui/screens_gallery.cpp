/*
 * Renders the user list with its row menu, the user form and the audit log with its detail dialog,
 * and saves each as a PNG in English and in Arabic. Each test signs in, opens a controller, waits
 * for its data, shows the screen and calls save(). The assertions cover only the loading and the
 * writing of the files, not how the pictures look.
 */
#include "core/clock.h"
#include "core/ui/app_data_table.h"
#include "core/ui/labeled_field.h"
#include "data/database_service.h"
#include "screens_ui_fixture.h"
#include "users/audit_log_controller.h"
#include "users/ui/audit_logs_view.h"
#include "users/ui/user_form_dialog.h"
#include "users/ui/users_page.h"
#include "users/ui/users_view.h"
#include "users/users_controller.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Pictures of the screens for a person to look at, written to /tmp/zavod_users/. A program of its
// own, built with the suites but not run by CTest: build/dev/tests/users/ui/screens_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_users"_s;

// The test parameter is the language code; it selects the translation and ends up in the file
// names.
class ScreensGallery : public test::ScreensUiTest, public ::testing::WithParamInterface<const char*> {
public:
    // mkpath() also succeeds when the folder is already there. The look is set after the base
    // set-up, so that it is the one in force for the pictures.
    void SetUp() override
    {
        ScreensUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(ThemeBrightness::light, language());
    }

    // The controllers are released after the base teardown, because the pages were built over
    // them.
    void TearDown() override
    {
        ScreensUiTest::TearDown();
        m_users.reset();
        m_audit.reset();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    // Draws whatever is on screen, dialogs included, after pending events have run. In the Arabic
    // run `users_owner` becomes users_owner_ar.png, and a later run overwrites it.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    User account(const QString& username, const QString& fullName, UserRole role)
    {
        User user;
        user.id = newId();
        user.username = username;
        user.fullName = fullName;
        user.role = role;
        return test::await(users().create(user, kPassword, std::nullopt));
    }

    // A mixed list, so that the pictures show different roles, an Arabic name among Latin ones,
    // accounts with and without a last login, and a deactivated one.
    void addAccounts()
    {
        const User sara = account(u"sara"_s, u"Sara Haddad"_s, UserRole::manager);
        account(u"omar.k"_s, u"Omar Khalil"_s, UserRole::cashier);
        const User adam = account(u"adam"_s, u"Adam Nasser"_s, UserRole::admin);
        account(u"\u0623\u062D\u0645\u062F_1"_s, u"\u0623\u062D\u0645\u062F \u0639\u0644\u064A"_s,
            UserRole::cashier);
        const User layla = account(u"layla"_s, u"Layla Fares"_s, UserRole::cashier);
        test::await(users().touchLastLogin(sara.id));
        test::await(users().touchLastLogin(adam.id));
        test::await(users().deactivate(layla.id));
    }

    // Needs a signed-in user, whose id and name are written as those of the person acting. The row
    // goes straight into the table.
    void addAuditEntry(
        const QString& action, const QString& entity, const QString& details, std::optional<QString> entityId)
    {
        AuditLogEntry e;
        e.id = newId();
        e.userId = session().currentUser()->id;
        e.username = session().currentUser()->username;
        e.action = action;
        e.entity = entity;
        e.entityId = std::move(entityId);
        e.details = details;
        e.createdAt = Clock::current().now().toUTC();
        const QVariantMap row = e.toMap();
        test::await(
            DatabaseService::instance().run([row](Connection& c) { c.insert(u"audit_logs"_s, row); }));
    }

    std::shared_ptr<UsersController> m_users;
    std::shared_ptr<AuditLogController> m_audit;
};

TEST_P(ScreensGallery, UsersScreenForTheOwner)
{
    signInAsOwner();
    addAccounts();
    m_users = std::make_shared<UsersController>();
    m_users->open();
    // More than one, because the owner's account is there anyway and the added ones are wanted in
    // the picture.
    ASSERT_TRUE(test::waitFor([this] { return m_users->total.value() > 1 && !m_users->busy.value(); }));
    auto* page = new UsersPage(*m_users);
    show(page);
    save(u"users_owner"_s);

    // The owner's own row: everything but deactivation.
    QTableView* table = page->usersView()->table()->tableView();
    const QRect actions = table->visualRect(table->model()->index(1, 5));
    QMenu* menu = page->usersView()->buildRowMenu(1);
    // The menu hangs from the bottom of the actions cell. Left to right, the two right edges are
    // lined up: a menu of 200 px under a cell of 48 px moves 152 px to the left. Right to left,
    // the left edges already match.
    const QPoint at = table->viewport()->mapToGlobal(actions.bottomLeft());
    menu->popup(at);
    // The headless screen is smaller than the window and would push the menu aside.
    menu->move(QApplication::layoutDirection() == Qt::RightToLeft
            ? at
            : at - QPoint(menu->width() - actions.width(), 0));
    save(u"users_owner_menu"_s);
    menu->close();
    // The test deletes the menu itself, and only after the picture has been taken.
    delete menu;

    // QPointer turns null if the dialog is deleted, so no dangling pointer stays behind.
    QPointer<UserFormDialog> form = UserFormDialog::open(m_users.get(), std::nullopt, window());
    test::drainEvents();
    // Typed key by key, because QLineEdit emits textEdited for typing but not for setText(). The
    // name holds a space on purpose.
    QTest::keyClicks(form->usernameField()->lineEdit(), u"a b"_s);
    form->fullNameField()->setText(u"\u0646\u0627\u062F\u064A\u0629 \u0633\u0645\u064A\u0631"_s);
    form->passwordField()->setText(u"Tea-time7"_s);
    save(u"user_form"_s);
}

TEST_P(ScreensGallery, UsersScreenForACashier)
{
    signInAsNew(u"cathy"_s, UserRole::cashier);
    m_users = std::make_shared<UsersController>();
    m_users->open();
    ASSERT_TRUE(test::waitFor([this] { return m_users->total.value() > 0; }));
    show(new UsersPage(*m_users));
    save(u"users_cashier"_s);
}

TEST_P(ScreensGallery, AuditLogWithItsDetail)
{
    signInAsOwner();
    addAccounts();
    // Nested objects and an array, to show the indentation at several depths; the next entry has
    // plain text instead of JSON.
    addAuditEntry(u"product.update"_s, u"product"_s,
        u"{\"name\":\"Mint tea\",\"changes\":{\"price\":{\"old\":2.0,\"new\":2.5},\"stock\":[12,10]}}"_s,
        u"0f5c8a7e-3f1b-4d2a-9c64-1f2e3d4c5b6a"_s);
    addAuditEntry(u"sale.void"_s, u"sale"_s, u"Sale INV-000042 voided: customer changed their mind"_s,
        u"b1d2c3e4-0000-4a5b-8c7d-112233445566"_s);
    m_audit = std::make_shared<AuditLogController>();
    m_audit->open();
    // Only two entries are inserted by hand, so a total above five also needs those logged by the
    // steps before.
    ASSERT_TRUE(test::waitFor([this] { return m_audit->total.value() > 5 && !m_audit->busy.value(); }));
    auto* view = new AuditLogsView(*m_audit);
    show(view);
    save(u"audit_log"_s);

    // Selects the entry through the controller instead of clicking its row; the view answers by
    // opening the detail dialog.
    for (const AuditLogEntry& entry : m_audit->entries.value()) {
        if (entry.action == u"product.update"_s) {
            m_audit->selectEntry(entry);
        }
    }
    test::drainEvents();
    save(u"audit_detail"_s);
}

// The language code becomes the suffix of the test name, so one language can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Languages, ScreensGallery, ::testing::Values("en", "ar"),
    [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace zavod
