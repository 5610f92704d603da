/*
 * Drives the real users screen in a test window and checks what each role sees: the widgets
 * present, the badges and texts in the table, the entries of the row menus and the empty state. A
 * test signs somebody in, calls openPage, then reads the page or changes data through the
 * controller. After a change it calls settle, because the table follows the controller's
 * properties, which are refilled by events and not by the action itself. The page works on a
 * controller owned by the fixture, so the two have to be torn down in a fixed order.
 */
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "screens_ui_fixture.h"
#include "users/ui/own_account_card.h"
#include "users/ui/user_badges.h"
#include "users/ui/users_page.h"
#include "users/ui/users_view.h"
#include "users/users_controller.h"

#include <QAbstractItemModel>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class UsersPageTest : public test::ScreensUiTest {
public:
    void TearDown() override
    {
        // The window destroys the page in the base TearDown, so this pointer is only dropped, not
        // deleted. The controller goes last because the page was built on a reference to it.
        m_page = nullptr;
        ScreensUiTest::TearDown();
        m_controller.reset();
    }

    // Opens the screen as the route does, and waits for its first page.
    UsersPage& openPage()
    {
        m_controller = std::make_shared<UsersController>();
        m_controller->open();
        // Without the permission nothing is loaded at all.
        if (m_controller->canManageUsers.value()) {
            // A user who may manage users sees at least the owner's row, so a total above zero
            // means that the first load has arrived.
            EXPECT_TRUE(test::waitFor([this] { return m_controller->total.value() > 0; }));
        }
        m_page = new UsersPage(*m_controller);
        show(m_page);
        return *m_page;
    }

    // Call after an action that changes users. Events are delivered first since they start the
    // reload; checking busy before that could succeed too early. The final drain lets the widgets
    // take in the new values.
    void settle()
    {
        deliverEvents();
        EXPECT_TRUE(test::waitFor([this] { return !m_controller->busy.value(); }));
        test::drainEvents();
    }

    AppDataTable& table() { return *m_page->usersView()->table(); }

    // Searches only the page now loaded, and gives -1 for a user who is filtered out or on another
    // page.
    int rowOf(const QString& username)
    {
        for (int row = 0; row < m_controller->users.value().size(); ++row) {
            if (m_controller->users.value()[row].username == username) {
                return row;
            }
        }
        return -1;
    }

    // The badge texts drawn in one cell.
    QStringList badgesAt(int row, int column)
    {
        QStringList labels;
        // Badges are widgets set into the cell, not model text. A cell without a widget gives null
        // here and so an empty list.
        QWidget* cell = table().tableView()->indexWidget(table().tableView()->model()->index(row, column));
        if (cell) {
            for (const TintedBadge* badge : cell->findChildren<TintedBadge*>()) {
                labels << badge->label();
            }
        }
        return labels;
    }

    struct MenuEntry {
        QString text;
        bool enabled;
        bool operator==(const MenuEntry&) const = default;
    };

    // Builds the menu for the user's row without opening it; the caller owns it, hence the
    // unique_ptr. Separators are skipped so that first, last and index positions count only real
    // entries. The user must be on the loaded page, or the row passed on is -1.
    QList<MenuEntry> menuOf(const QString& username)
    {
        std::unique_ptr<QMenu> menu(m_page->usersView()->buildRowMenu(rowOf(username)));
        QList<MenuEntry> entries;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries.append({action->text(), action->isEnabled()});
            }
        }
        return entries;
    }

    std::shared_ptr<UsersController> m_controller;
    UsersPage* m_page = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints entries as "Edit (on)" when a
// comparison fails.
void PrintTo(const UsersPageTest::MenuEntry& entry, std::ostream* os)
{
    *os << entry.text.toStdString() << (entry.enabled ? " (on)" : " (off)");
}

TEST_F(UsersPageTest, ACashierSeesOnlyTheirOwnAccount)
{
    signInAsNew(u"cathy"_s, UserRole::cashier);
    UsersPage& page = openPage();
    EXPECT_EQ(page.usersView(), nullptr);
    EXPECT_EQ(page.newUserButton(), nullptr);
    ASSERT_NE(page.ownAccountCard(), nullptr);
    EXPECT_TRUE(page.myCredentialsButton()->isVisible());
    EXPECT_EQ(page.myCredentialsButton()->text(), u"My credentials"_s);
    EXPECT_EQ(page.ownAccountCard()->nameText(), u"cathy Full"_s);
    // The handle is wrapped for left-to-right display, so the expected text must be built with the
    // same ltrIsolate call to compare equal.
    EXPECT_EQ(page.ownAccountCard()->handleText(), ltrIsolate(u"@cathy"_s) + u" \u00B7 Cashier"_s);
    EXPECT_LE(page.ownAccountCard()->width(), OwnAccountCard::kMaximumWidth);
}

TEST_F(UsersPageTest, TheSignedInOwnersRowSaysYouAndCannotBeDeactivated)
{
    signInAsOwner();
    createUser(u"cathy"_s, UserRole::cashier);
    UsersPage& page = openPage();
    ASSERT_NE(page.usersView(), nullptr);
    ASSERT_NE(page.newUserButton(), nullptr);
    EXPECT_EQ(table().rowCount(), 2);

    const int me = rowOf(u"admin"_s);
    const int cathy = rowOf(u"cathy"_s);
    // Column 0 holds the name with its "You" badge, column 2 the role, column 3 the status and
    // column 4 the last sign-in.
    EXPECT_EQ(badgesAt(me, 0), QStringList{u"You"_s});
    EXPECT_TRUE(badgesAt(cathy, 0).isEmpty());
    EXPECT_EQ(badgesAt(me, 2), QStringList{u"Owner"_s});
    EXPECT_EQ(badgesAt(cathy, 3), QStringList{u"Active"_s});
    // cathy never signed in; the owner just did.
    EXPECT_EQ(table().cellText(cathy, 4), u"Never"_s);
    EXPECT_EQ(
        table().cellText(me, 4), ltrIsolate(formatDateTime(*m_controller->users.value()[me].lastLoginAt)));

    EXPECT_EQ(menuOf(u"admin"_s),
        (QList<MenuEntry>{{u"Edit"_s, true}, {u"Reset password"_s, true}, {u"Set PIN"_s, true},
            {u"Owner cannot be deactivated"_s, false}}));
    EXPECT_EQ(menuOf(u"cathy"_s).last(), (MenuEntry{u"Deactivate"_s, true}));
}

TEST_F(UsersPageTest, AnAdminsOwnRowCannotBeDeactivatedButTheOwnersDetailsCanBeEdited)
{
    signInAsNew(u"adam"_s, UserRole::admin);
    openPage();
    // Adam is refused for being himself, while the owner's row below is refused for being the
    // owner, so the label tells which rule applied.
    EXPECT_EQ(menuOf(u"adam"_s).last(), (MenuEntry{u"Cannot deactivate yourself"_s, false}));
    const QList<MenuEntry> owner = menuOf(u"admin"_s);
    EXPECT_EQ(owner.first(), (MenuEntry{u"Edit"_s, true}));
    EXPECT_EQ(owner[1], (MenuEntry{u"Reset password"_s, true}));
    EXPECT_EQ(owner.last(), (MenuEntry{u"Owner cannot be deactivated"_s, false}));
}

TEST_F(UsersPageTest, ADeactivatedUserLeavesTheListOrStaysAsInactiveWithReactivate)
{
    signInAsOwner();
    const User cathy = createUser(u"cathy"_s, UserRole::cashier);
    UsersPage& page = openPage();
    // The answer is queued before the action, which then takes it instead of waiting for somebody
    // to press a button.
    dialogs().confirmAnswers.enqueue(true);
    ASSERT_TRUE(test::await(m_controller->confirmAndDeactivate(cathy)));
    settle();
    // Inactive users are hidden by default, so the reload drops the row and only the owner
    // remains.
    EXPECT_EQ(rowOf(u"cathy"_s), -1);
    EXPECT_EQ(table().rowCount(), 1);

    page.usersView()->showInactiveChip()->click();
    settle();
    ASSERT_NE(rowOf(u"cathy"_s), -1);
    EXPECT_EQ(badgesAt(rowOf(u"cathy"_s), 3), QStringList{u"Inactive"_s});
    EXPECT_EQ(menuOf(u"cathy"_s).last(), (MenuEntry{u"Reactivate"_s, true}));
}

TEST_F(UsersPageTest, TheEmptyStateSaysWhetherASearchFoundNothing)
{
    signInAsOwner();
    openPage();
    test::await(m_controller->setSearch(u"zzz"_s));
    test::drainEvents();
    EXPECT_EQ(table().rowCount(), 0);
    EmptyStateView* empty = table().emptyStateView();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title(), u"No users found"_s);
    EXPECT_EQ(empty->message(), u"Try a different search term."_s);
    ASSERT_NE(empty->action(), nullptr);
    EXPECT_EQ(qobject_cast<AppButton*>(empty->action())->text(), u"New user"_s);

    // Without a search the message invites the first account. The owner is always listed, so the
    // list is emptied by hand here.
    test::await(m_controller->setSearch(QString()));
    m_controller->users = QList<User>();
    test::drainEvents();
    EXPECT_EQ(empty->message(), u"Create a user account to grant access to the POS."_s);
}

} // namespace
} // namespace zavod
