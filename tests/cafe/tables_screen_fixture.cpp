/*
 * Builds the tables screen's controller on top of the order fixture and replaces its dialogs with
 * canned answers. A test sets the answer fields, acts through the controller or the order store,
 * calls settle() and then reads the floor, the setup list or the recorded notifications. The
 * choosers note each question in the fixture's public fields, so a test can also check what was
 * asked. openAndLoad() has to come first, since SetUp leaves the controller unopened.
 */
#include "tables_screen_fixture.h"

#include "cafe/pos_hand_off.h"
#include "core/service_registry.h"
#include "data/seed.h"
#include "support/test_accounts.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

void TablesScreenTest::SetUp()
{
    OrderTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The registry is given the shared pointer; this raw one only reads and clears the recordings,
    // and TearDown resets it before the base fixture is torn down.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    await(signInKnown(session(), u"admin"_s, initialOwnerPassword()));
    // Discards a request left over from earlier, so a test sees only its own; TearDown does the
    // same for the next one.
    takePendingPosOpenRequest();
    m_controller = std::make_unique<TablesController>(&m_timer);
    // The lambdas read the answer fields when called, so a test may change them after SetUp.
    m_controller->setChoosers(
        [this](QList<CafeTable> free) -> QCoro::Task<std::optional<CafeTable>> {
            tableChoices.append(free);
            co_return tableToChoose;
        },
        [this](QList<Waiter>, std::optional<QString> current) -> QCoro::Task<std::optional<QString>> {
            waiterChoices.append(current);
            co_return waiterToChoose;
        });
    m_controller->setAskCancelReason([this]() -> QCoro::Task<std::optional<QString>> {
        ++reasonsAsked;
        co_return reasonToGive;
    });
    m_controller->setAskUnsavedCart([this](int lines) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
        cartQuestions.append(lines);
        co_return cartAnswer;
    });
}

void TablesScreenTest::TearDown()
{
    // The pointer is still null if SetUp stopped before creating the controller.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    takePendingPosOpenRequest();
    m_sink = nullptr;
    OrderTest::TearDown();
}

void TablesScreenTest::openAndLoad()
{
    controller().open();
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

void TablesScreenTest::settle()
{
    // Events go first: before they arrive no reload has begun, and the wait below could end at
    // once on the old state.
    deliverEvents();
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value() && !controller().busy.value(); }));
}

void TablesScreenTest::signInAsCashier()
{
    createUser(u"cashier1"_s, UserRole::cashier, u"secret1"_s);
    await(session().logout());
    await(signInKnown(session(), u"cashier1"_s, u"secret1"_s));
}

void TablesScreenTest::signOut()
{
    await(session().logout());
}

TableWithOrder TablesScreenTest::floorTable(const QString& name) const
{
    for (const TableWithOrder& table : m_controller->floorTables.value()) {
        if (table.table.name == name) {
            return table;
        }
    }
    return {};
}

QStringList TablesScreenTest::floorNames() const
{
    QStringList names;
    for (const TableWithOrder& table : m_controller->floorTables.value()) {
        names << table.table.name;
    }
    return names;
}

QStringList TablesScreenTest::setupNames() const
{
    QStringList names;
    for (const CafeTable& table : m_controller->setupTables.value()) {
        names << table.name;
    }
    return names;
}

Order TablesScreenTest::openOrderOn(const CafeTable& table, double qty)
{
    return await(orders.openTableOrder(user(), table.id, {line(cola, qty)}));
}

QStringList TablesScreenTest::shown(NotificationKind kind) const
{
    QStringList texts;
    for (const Notification& n : m_sink->shown) {
        if (n.kind == kind) {
            texts << n.title + u"|"_s + n.message;
        }
    }
    return texts;
}

} // namespace zavod::test
