#pragma once

#include "data/database_service.h"

#include <QSemaphore>

#include <qcoro/qcorotask.h>

namespace zavod::test {

// Holds the database thread busy from construction until `open()` (or destruction), so that the
// jobs submitted meanwhile wait behind it in their order: a test can look at a screen while its
// load or save is still running, or make two requests before either answers, however fast or
// slow the machine is. The database must be open already, so that the gate's own job is queued
// when the constructor returns.
class DatabaseGate {
public:
    explicit DatabaseGate(DatabaseService& db = DatabaseService::instance());
    ~DatabaseGate();
    DatabaseGate(const DatabaseGate&) = delete;
    DatabaseGate& operator=(const DatabaseGate&) = delete;

    // Lets the held jobs run; returns once the gate's own job has ended. Later calls do nothing.
    void open();

private:
    QSemaphore m_release;
    QCoro::Task<> m_held;
    bool m_open = false;
};

} // namespace zavod::test
