/*
 * Blocks the database thread with a job that waits on a semaphore, until `open` releases it.
 */
#include "support/database_gate.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <exception>
#include <utility>

namespace zavod::test {

DatabaseGate::DatabaseGate(DatabaseService& db)
    : m_held(db.run([this](Connection&) { m_release.acquire(); }))
{
}

DatabaseGate::~DatabaseGate()
{
    open();
}

void DatabaseGate::open()
{
    if (m_open) {
        return;
    }
    // Set before the wait, so the destructor's call after an explicit `open` returns at once and
    // `m_held` is awaited once.
    m_open = true;
    m_release.release();
    try {
        await(std::move(m_held));
    } catch (const std::exception& e) {
        // Also reached from the destructor, which must not throw.
        ADD_FAILURE() << "the database gate's job failed: " << e.what();
    }
}

} // namespace zavod::test
