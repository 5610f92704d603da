/*
 * Runs the audit log screen over a real controller and database: a test signs in, may insert rows
 * into audit_logs, then opens the view and reads its table, filter bar and detail dialog. Rows
 * have to be written before openView(), because the controller loads there and the tests expect
 * the new entry in the first row. The view is built over a controller that the fixture holds, so
 * the two share the filters, the entries and the selected entry. Filter tests change the
 * controller, drain events and then read the widgets.
 */
#include "core/clock.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "data/database_service.h"
#include "screens_ui_fixture.h"
#include "users/audit_log_controller.h"
#include "users/ui/audit_filter_bar.h"
#include "users/ui/audit_log_detail_dialog.h"
#include "users/ui/audit_logs_view.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class AuditLogsViewTest : public test::ScreensUiTest {
public:
    // The raw view pointer is cleared before the base fixture tears down, so it cannot be used
    // once the window's contents are gone. The controller goes last because the view was built
    // over it and must not outlive it.
    void TearDown() override
    {
        m_view = nullptr;
        ScreensUiTest::TearDown();
        m_controller.reset();
    }

    // Needs a signed-in user first, since the permission decides whether there is anything to wait
    // for. With the permission it also needs at least one audit row in the database, or the wait
    // for a total above zero runs out.
    AuditLogsView& openView()
    {
        m_controller = std::make_shared<AuditLogController>();
        m_controller->open();
        // Without the permission nothing is loaded at all.
        if (m_controller->canViewAuditLogs.value()) {
            // Both halves matter: a total above zero shows that rows were found, and busy being
            // false shows that the load has ended.
            EXPECT_TRUE(test::waitFor(
                [this] { return m_controller->total.value() > 0 && !m_controller->busy.value(); }));
        }
        m_view = new AuditLogsView(*m_controller);
        show(m_view);
        return *m_view;
    }

    // Writes the row straight into the table and returns the entry, so that pressRowOf() can find
    // it again by its id. The entity is the part of the action before the first dot:
    // `product.update` gives `product`, `sale.void` gives `sale`.
    AuditLogEntry addEntry(
        const QString& action, std::optional<QString> details, std::optional<QString> entityId)
    {
        AuditLogEntry e;
        e.id = newId();
        e.username = u"system"_s;
        e.action = action;
        e.entity = action.section(u'.', 0, 0);
        e.entityId = std::move(entityId);
        e.details = std::move(details);
        e.createdAt = Clock::current().now().toUTC();
        const QVariantMap row = e.toMap();
        // The lambda holds its own copy of the row, and await keeps the helper from returning
        // before the insert is done, so a following openView() can load it.
        test::await(
            DatabaseService::instance().run([row](Connection& c) { c.insert(u"audit_logs"_s, row); }));
        return e;
    }

    // Presses the row that shows `entry` and gives the dialog that opens.
    AuditLogDetailDialog* pressRowOf(const AuditLogEntry& entry)
    {
        // The position in the controller's list is used as the table row, so this holds only while
        // the table shows the entries in the controller's order.
        const QList<AuditLogEntry> shown = m_controller->entries.value();
        for (int row = 0; row < shown.size(); ++row) {
            if (shown[row].id == entry.id) {
                QTableView* table = m_view->table()->tableView();
                // visualRect() gives viewport coordinates, which is why the click goes to the
                // viewport and not to the table itself.
                const QRect cell = table->visualRect(table->model()->index(row, 0));
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
                test::drainEvents();
                return m_view->detailDialog();
            }
        }
        // Reached when the entry is not among the loaded ones; callers assert on the pointer
        // before using it.
        return nullptr;
    }

    std::shared_ptr<AuditLogController> m_controller;
    AuditLogsView* m_view = nullptr;
};

TEST_F(AuditLogsViewTest, WithoutThePermissionOnlyTheRestrictionIsShown)
{
    signInAsNew(u"cathy"_s, UserRole::cashier);
    AuditLogsView& view = openView();
    // The table and the filter bar are expected not to exist at all, which is stricter than being
    // hidden.
    EXPECT_EQ(view.table(), nullptr);
    EXPECT_EQ(view.filterBar(), nullptr);
    ASSERT_NE(view.noAccessView(), nullptr);
    EXPECT_EQ(view.noAccessView()->title(), u"Access restricted"_s);
    EXPECT_EQ(view.noAccessView()->message(), u"Audit logs are visible to Owner and Admin accounts only."_s);
}

TEST_F(AuditLogsViewTest, TheDetailDialogShowsJsonIndentedAndCopiesIt)
{
    signInAsOwner();
    // The spaces around the JSON are deliberate: the dialog has to recognise and indent it all the
    // same.
    const AuditLogEntry entry = addEntry(
        u"product.update"_s, u" {\"name\":\"Tea\",\"price\":{\"old\":2.0,\"new\":2.5}} "_s, u"p-1"_s);
    AuditLogsView& view = openView();
    EXPECT_EQ(view.table()->cellText(0, 2), u"Product \u00B7 Update"_s);
    EXPECT_EQ(view.table()->cellText(0, 1), u"system"_s);

    AuditLogDetailDialog* dialog = pressRowOf(entry);
    ASSERT_NE(dialog, nullptr);
    // The open dialog mirrors the controller's selectedEntry: pressing a row sets it, and closing
    // the dialog further down clears it.
    ASSERT_TRUE(m_controller->selectedEntry.value());
    EXPECT_EQ(dialog->title(), u"Product \u00B7 Update"_s);
    EXPECT_EQ(dialog->factValue(u"auditLogs.detail.action"_s), u"product.update"_s);
    EXPECT_EQ(dialog->factValue(u"auditLogs.detail.entity"_s), u"Product"_s);
    EXPECT_EQ(dialog->factValue(u"auditLogs.detail.entityId"_s), u"p-1"_s);
    EXPECT_EQ(dialog->factValue(u"auditLogs.detail.user"_s), u"system"_s);
    // `old` stays before `new` and 2.0 keeps its decimal. A round trip through QJsonObject would
    // sort the keys and write 2, so the text has to be indented without one.
    const QString indented
        = u"{\n  \"name\": \"Tea\",\n  \"price\": {\n    \"old\": 2.0,\n    \"new\": 2.5\n  }\n}"_s;
    ASSERT_NE(dialog->detailsBox(), nullptr);
    EXPECT_EQ(dialog->detailsBox()->toPlainText(), indented);
    EXPECT_LE(dialog->width(), AuditLogDetailDialog::kMaximumSize);
    EXPECT_LE(dialog->height(), AuditLogDetailDialog::kMaximumSize);

    ASSERT_NE(dialog->copyButton(), nullptr);
    dialog->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), indented);
    EXPECT_EQ(lastNotification().title, u"Copied"_s);
    EXPECT_EQ(lastNotification().message, u"Details copied to clipboard"_s);

    dialog->closeButton()->click();
    test::drainEvents();
    EXPECT_FALSE(m_controller->selectedEntry.value());
    EXPECT_EQ(view.detailDialog(), nullptr);
}

TEST_F(AuditLogsViewTest, BlankDetailsShowThePlaceholderAndNoCopyButton)
{
    signInAsOwner();
    // Details made only of spaces and a line break count as none, both in the table cell, which
    // shows a dash, and in the dialog.
    const AuditLogEntry entry = addEntry(u"sale.void"_s, u"  \n "_s, std::nullopt);
    AuditLogsView& view = openView();
    EXPECT_EQ(view.table()->cellText(0, 5), u"\u2014"_s);
    AuditLogDetailDialog* dialog = pressRowOf(entry);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->copyButton(), nullptr);
    EXPECT_EQ(dialog->detailsBox(), nullptr);
    ASSERT_NE(dialog->noDetailsLabel(), nullptr);
    EXPECT_EQ(dialog->noDetailsLabel()->text(), u"No details recorded for this entry."_s);
    // Without an entity id the dialog has no such fact, rather than one with an empty value.
    EXPECT_EQ(dialog->factValue(u"auditLogs.detail.entityId"_s), std::nullopt);
}

TEST_F(AuditLogsViewTest, TheFilterBarOffersTheActionsOfTheChosenEntity)
{
    signInAsOwner();
    AuditLogsView& view = openView();
    AuditFilterBar& bar = *view.filterBar();
    EXPECT_FALSE(bar.clearButton()->isVisible());
    EXPECT_EQ(bar.dateRangeButton()->text(), u"Any date"_s);
    // The counts include the leading "All" item, so 21 means 20 entities and 47 means 46 actions.
    // Adding an entity or an action changes them.
    EXPECT_EQ(bar.entityBox()->count(), 21);
    EXPECT_EQ(bar.actionBox()->count(), 47);
    EXPECT_EQ(bar.userBox()->itemText(0), u"All users"_s);
    EXPECT_EQ(bar.userBox()->itemText(1), u"Administrator"_s);

    test::await(m_controller->setEntity(u"user"_s));
    test::await(m_controller->setAction(u"user.login_failed"_s));
    test::drainEvents();
    EXPECT_EQ(bar.entityBox()->currentText(), u"User"_s);
    // Seven actions of `user` plus "All actions".
    EXPECT_EQ(bar.actionBox()->count(), 8);
    EXPECT_EQ(bar.actionBox()->currentText(), u"User \u00B7 Login Failed"_s);
    EXPECT_TRUE(bar.clearButton()->isVisible());

    // An entity without actions of its own: the stored action is kept by name but not offered.
    test::await(m_controller->setEntity(std::nullopt));
    // The action is stored while no entity is set, and the entity is chosen afterwards. That order
    // leaves an action the box cannot offer, so only "All actions" remains.
    test::await(m_controller->setAction(u"user.login"_s));
    test::await(m_controller->setEntity(u"audit_log"_s));
    test::drainEvents();
    EXPECT_EQ(bar.actionBox()->count(), 1);
    EXPECT_EQ(bar.actionBox()->currentText(), u"All actions"_s);

    bar.clearButton()->click();
    // The click returns before the reload is over, so the test waits for the filter to be gone and
    // the controller to be idle.
    ASSERT_TRUE(
        test::waitFor([this] { return !m_controller->hasActiveFilter() && !m_controller->busy.value(); }));
    test::drainEvents();
    EXPECT_FALSE(bar.clearButton()->isVisible());
    EXPECT_EQ(bar.entityBox()->currentText(), u"All entities"_s);
}

TEST_F(AuditLogsViewTest, APartialEntityIdFindsNothingAndSaysTheFiltersMatchNothing)
{
    signInAsOwner();
    addEntry(u"product.update"_s, std::nullopt, u"product-123"_s);
    AuditLogsView& view = openView();
    // `product-12` is a prefix of the stored `product-123`; finding no row shows that an id has to
    // match as a whole.
    test::await(m_controller->setSearch(u"product-12"_s));
    test::drainEvents();
    EXPECT_EQ(view.table()->rowCount(), 0);
    EXPECT_EQ(view.table()->emptyStateView()->title(), u"No audit entries"_s);
    EXPECT_EQ(view.table()->emptyStateView()->message(), u"No entries match the current filters."_s);
}

} // namespace
} // namespace zavod
