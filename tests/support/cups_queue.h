#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace zavod::test {

// A private CUPS scheduler in a temporary folder, listening on its own local socket, with raw
// queues whose backend appends each job to a file. Stopped when destroyed.
class CupsQueue {
public:
    CupsQueue() = default;
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Starts the scheduler; the reason when it cannot run here (a test skips then).
    std::optional<std::string> start();
    // Adds a raw queue; the reason when it cannot be added.
    std::optional<std::string> addQueue(const QString& queue);

    // The scheduler's local socket, which a CupsSpooler connects to.
    const QString& socket() const { return m_socket; }
    // The file that the jobs of `queue` are appended to.
    QString outputOf(const QString& queue) const;

private:
    QString m_socket;
    QString m_lpadmin;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
};

} // namespace zavod::test
