/*
 * Plays a spooler in memory: it logs the calls, keeps the written bytes and fails the steps a test
 * has named. Each operation takes the mutex and passes through enter, which records the call
 * before it looks for a failure. Handles are given out but not checked, so a wrong order shows
 * only in the log.
 */
#include "platform/fake_spooler.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
// Kept per thread, so a failure is read back on the thread that met it.
thread_local quint32 t_lastError = 0;
} // namespace

void FakeSpooler::setPrinters(QStringList names)
{
    const std::lock_guard lock(m_mutex);
    m_printers = std::move(names);
}

void FakeSpooler::failAt(Step step, quint32 error)
{
    const std::lock_guard lock(m_mutex);
    // Stays in force for every later call of the step; setting it again replaces the code.
    m_failures.insert(step, error);
}

void FakeSpooler::setMaxBytesPerWrite(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    m_maxBytesPerWrite = bytes;
}

void FakeSpooler::setStallAfter(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    m_stallAfter = bytes;
}

QStringList FakeSpooler::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

QByteArray FakeSpooler::received() const
{
    const std::lock_guard lock(m_mutex);
    return m_received;
}

// The caller must already hold m_mutex, which is not recursive.
bool FakeSpooler::enter(Step step, const QString& call)
{
    m_calls.append(call);
    const auto failure = m_failures.constFind(step);
    if (failure == m_failures.constEnd()) {
        return true;
    }
    t_lastError = failure.value();
    return false;
}

std::optional<SpoolerHandle> FakeSpooler::openPrinter(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    if (!enter(Step::open, u"open "_s + name)) {
        return std::nullopt;
    }
    // The stall limit counts from each opening, while m_received keeps growing across jobs.
    m_jobBytes = 0;
    return m_nextHandle++;
}

bool FakeSpooler::startDocument(SpoolerHandle, const QString& documentName, const QString& dataType)
{
    const std::lock_guard lock(m_mutex);
    return enter(Step::startDocument, u"startDocument "_s + documentName + u' ' + dataType);
}

bool FakeSpooler::startPage(SpoolerHandle)
{
    const std::lock_guard lock(m_mutex);
    return enter(Step::startPage, u"startPage"_s);
}

std::optional<qint64> FakeSpooler::write(SpoolerHandle, QByteArrayView data)
{
    const std::lock_guard lock(m_mutex);
    qint64 taken = data.size();
    if (m_maxBytesPerWrite > 0) {
        taken = std::min(taken, m_maxBytesPerWrite);
    }
    if (m_stallAfter >= 0) {
        // With a limit of 10 and 8 bytes already taken, a block of 5 yields 2 and the next one 0,
        // which is still a success.
        taken = std::clamp<qint64>(m_stallAfter - m_jobBytes, 0, taken);
    }
    // Set before the call is logged, so a failing write appears as "write 0".
    if (m_failures.contains(Step::write)) {
        taken = 0;
    }
    if (!enter(Step::write, u"write "_s + QString::number(taken))) {
        return std::nullopt;
    }
    m_received.append(data.first(taken));
    m_jobBytes += taken;
    return taken;
}

bool FakeSpooler::endPage(SpoolerHandle)
{
    const std::lock_guard lock(m_mutex);
    return enter(Step::endPage, u"endPage"_s);
}

bool FakeSpooler::endDocument(SpoolerHandle)
{
    const std::lock_guard lock(m_mutex);
    return enter(Step::endDocument, u"endDocument"_s);
}

bool FakeSpooler::closePrinter(SpoolerHandle)
{
    const std::lock_guard lock(m_mutex);
    return enter(Step::close, u"close"_s);
}

std::optional<QStringList> FakeSpooler::enumeratePrinters()
{
    const std::lock_guard lock(m_mutex);
    if (!enter(Step::enumerate, u"enumerate"_s)) {
        return std::nullopt;
    }
    return m_printers;
}

quint32 FakeSpooler::lastError() const
{
    return t_lastError;
}

} // namespace zavod
