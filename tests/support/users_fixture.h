#pragma once

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "users/audit_service.h"
#include "users/session_service.h"
#include "users/user_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

namespace zavod::test {

// A clock that moves one millisecond at every reading, so that rows written one after the other
// keep their order in the audit trail. Safe to read from any thread.
class SteppingClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_ticks.fetch_add(1); }

private:
    mutable std::atomic<qint64> m_ticks{0};
};

// A fresh pos.db with the bus, the session service and the audit service registered as start-up
// registers them, and every change event recorded. The bus delivers debounced events on the next
// pass of the event loop instead of after 150 ms, and `deliverEvents` delivers them at once.
class UsersTest : public TempHomeTest {
public:
    void SetUp() override;
    void TearDown() override;

    SessionService& session() { return *m_session; }
    UserRepository& users() { return m_session->users(); }

    // A new account through the repository (one bcrypt hash, two with a PIN).
    User createUser(const QString& username, UserRole role,
        const QString& password = QStringLiteral("secret1"),
        const std::optional<QString>& pin = std::nullopt);
    // A row written straight into the table, with a hash nobody's password matches: for reads
    // that need accounts but no sign-in, and for states the program itself never makes.
    User insertRawUser(
        const QString& username, UserRole role, bool active = true, const QString& fullName = QString());
    User owner();

    // Audit rows of `action`, oldest first.
    QList<AuditLogEntry> auditRows(const QString& action);
    int auditCount();
    // Every users row as stored, ordered by id: to show that a refused write wrote nothing.
    ValueRows userRows();
    // The recorded events of one domain.
    QList<DataChangeEvent> eventsOf(DataDomain domain) const { return events.of(domain); }

    ChangeEventBus& bus() { return *m_bus; }
    // Hands the debounced listeners their pending events now and lets what they start run: each
    // round delivers, then waits for the database to finish every job queued so far and runs the
    // continuations, so a reaction of up to three database steps has finished (a controller that
    // reads the session, then loads its page, say).
    void deliverEvents();

    // The bus's raw stream.
    EventRecorder events;

private:
    SteppingClock m_clock;
    ChangeEventBus* m_bus = nullptr;
    SessionService* m_session = nullptr;
};

} // namespace zavod::test
