#pragma once

// A home folder of its own for a benchmark that runs the program's services: the database service
// keeps pos.db in the application-data folder under it, so nothing of the user's is read or
// written. The folder goes when the benchmark ends.
#include <QTemporaryDir>

namespace zavod::bench {

class TemporaryHome {
public:
    // Throws std::runtime_error when no temporary folder can be made.
    TemporaryHome();

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace zavod::bench
