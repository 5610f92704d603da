/*
 * Puts scripted failures in front of the real file operations. Each override first goes through
 * enter, which logs and counts the call and throws if it is the chosen one; only then does the
 * base class do the work. The mutex is released before that work starts.
 */
#include "platform/fake_file_system.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

void FakeFileSystem::failAt(Step step, int nth, QString message)
{
    const std::lock_guard lock(m_mutex);
    // Counting restarts here, so an nth of 1 means the very next call.
    m_counts[step] = 0;
    m_failures[step] = Failure{nth, std::move(message)};
}

QStringList FakeFileSystem::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeFileSystem::count(Step step) const
{
    const std::lock_guard lock(m_mutex);
    return m_counts.value(step);
}

void FakeFileSystem::enter(Step step, const QString& call)
{
    const std::lock_guard lock(m_mutex);
    m_calls << call;
    const int n = ++m_counts[step];
    const auto failure = m_failures.constFind(step);
    // Equality makes a failure strike once: with nth 2, the first call passes, the second throws
    // and the third passes.
    if (failure != m_failures.cend() && failure->nth == n) {
        throw FileSystemError(call.section(u' ', 1) + u": "_s + failure->message);
    }
}

void FakeFileSystem::copyFile(const QString& from, const QString& to)
{
    enter(Step::copy, u"copy "_s + to);
    PosixFileSystem::copyFile(from, to);
}

void FakeFileSystem::writeFile(const QString& path, QByteArrayView bytes)
{
    enter(Step::write, u"write "_s + path);
    PosixFileSystem::writeFile(path, bytes);
}

void FakeFileSystem::link(const QString& existing, const QString& link)
{
    enter(Step::link, u"link "_s + link);
    PosixFileSystem::link(existing, link);
}

void FakeFileSystem::rename(const QString& from, const QString& to)
{
    enter(Step::rename, u"rename "_s + to);
    PosixFileSystem::rename(from, to);
}

void FakeFileSystem::move(const QString& from, const QString& to)
{
    enter(Step::move, u"move "_s + to);
    PosixFileSystem::move(from, to);
}

} // namespace zavod
