#pragma once

#include "core/await_blocking.h"
#include "core/clock.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zavod::test {

// Called by the test mains before the application object exists: headless platform, and a
// throw-away HOME and XDG folders so that no suite can touch the real user's files.
void prepareProcessEnvironment();
// Runs every selected test, then waits for the database thread to finish what it was given, so
// that no job still runs while the process's statics are torn down.
int runAllTests();

// A clock that only moves when told to.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    qint64 epochMs() const override { return m_now.toMSecsSinceEpoch(); }

    void set(const QDateTime& time) { m_now = time; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonicMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 1'000'000;
};

// Installs a `FakeClock` as the current clock for the lifetime of the object.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
    ~ScopedFakeClock();
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    FakeClock& operator*() { return m_clock; }
    FakeClock* operator->() { return &m_clock; }

private:
    FakeClock m_clock;
};

// Each test gets its own HOME and XDG data folder, an empty service registry that is emptied
// again afterwards, and a closed `DatabaseService::instance()` that finds its path anew under this
// home. The application-support folder starts with a "pos.db" as a first run leaves it (a copy,
// so the owner's password is hashed once per process), or with none for suites of the first run
// itself. A clock a fixture installs before `SetUp` stamps the copy's rows.
class TempHomeTest : public ::testing::Test {
protected:
    enum class StartingDatabase { firstRun, none };

    explicit TempHomeTest(StartingDatabase database = StartingDatabase::firstRun)
        : m_startingDatabase(database)
    {
    }

    void SetUp() override;
    void TearDown() override;

    QString homePath() const { return m_home->path(); }
    // The folder Qt reports as the application-support folder for this test.
    QString appDataPath() const;

private:
    StartingDatabase m_startingDatabase;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
};

// Runs `task` to completion, spinning the event loop; returns its value or rethrows its
// exception with the original type.
template <typename T> T await(QCoro::Task<T>&& task)
{
    return awaitBlocking(std::move(task));
}

// Spins the event loop for `ms` milliseconds. Only for tests of timing itself (a debounce, a
// quiet time); everything else waits for its condition with `waitFor` (support/wait_for.h).
void spinEventLoop(int ms);

} // namespace zavod::test
