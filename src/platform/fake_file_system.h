#pragma once

#include "platform/posix_file_system.h"

#include <QMap>
#include <QStringList>

#include <mutex>

namespace zavod {

// The real file steps with scripted failures, for tests: the n-th call of a kind (counted from 1
// since construction or the last `failAt`) fails with the given message and touches nothing; a
// record of every call. The replacement runs through this object's own link and rename, so each
// of them can fail. Thread-safe.
class FakeFileSystem final : public PosixFileSystem {
public:
    enum class Step { copy, write, link, rename, move };

    // The `nth` call of `step` from now on fails with `message` ("No space left on device").
    void failAt(Step step, int nth, QString message);
    // Every call so far, in order: "copy <to>", "write <path>", "link <link>", "rename <to>",
    // "move <to>".
    QStringList calls() const;
    int count(Step step) const;

    void copyFile(const QString& from, const QString& to) override;
    void writeFile(const QString& path, QByteArrayView bytes) override;
    void link(const QString& existing, const QString& link) override;
    void rename(const QString& from, const QString& to) override;
    void move(const QString& from, const QString& to) override;

private:
    struct Failure {
        int nth = 0;
        QString message;
    };
    // Logs the call; throws when it is the one scripted to fail.
    void enter(Step step, const QString& call);

    mutable std::mutex m_mutex;
    QMap<Step, int> m_counts;
    QMap<Step, Failure> m_failures;
    QStringList m_calls;
};

} // namespace zavod
