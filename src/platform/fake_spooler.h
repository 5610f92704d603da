#pragma once

#include "platform/spooler.h"

#include <QList>
#include <QMap>

#include <mutex>

namespace zavod {

// A spooler in memory for tests: a fixed printer list, scripted failures per step, writes that
// take only part of the data or stall, and a record of every call. Thread-safe.
class FakeSpooler final : public Spooler {
public:
    enum class Step { open, startDocument, startPage, write, endPage, endDocument, close, enumerate };

    // The printers `enumeratePrinters` reports, in the spooler's order.
    void setPrinters(QStringList names);
    // Every call of `step` fails and sets `error` as the thread's last error.
    void failAt(Step step, quint32 error);
    // Each write takes at most this many bytes (0: no limit).
    void setMaxBytesPerWrite(qint64 bytes);
    // Once this many bytes of a job are taken, each further write takes none.
    void setStallAfter(qint64 bytes);

    // Every call so far, in order: "open <name>", "startDocument <document> <data type>",
    // "startPage", "write <count taken>", "endPage", "endDocument", "close", "enumerate".
    QStringList calls() const;
    // The bytes taken by writes, over all jobs, in order.
    QByteArray received() const;

    std::optional<SpoolerHandle> openPrinter(const QString& name) override;
    bool startDocument(SpoolerHandle printer, const QString& documentName, const QString& dataType) override;
    bool startPage(SpoolerHandle printer) override;
    std::optional<qint64> write(SpoolerHandle printer, QByteArrayView data) override;
    bool endPage(SpoolerHandle printer) override;
    bool endDocument(SpoolerHandle printer) override;
    bool closePrinter(SpoolerHandle printer) override;
    std::optional<QStringList> enumeratePrinters() override;
    quint32 lastError() const override;

private:
    // Logs the call; false (with the error set) when the step is scripted to fail.
    bool enter(Step step, const QString& call);

    mutable std::mutex m_mutex;
    QStringList m_printers;
    QMap<Step, quint32> m_failures;
    qint64 m_maxBytesPerWrite = 0;
    qint64 m_stallAfter = -1;
    QStringList m_calls;
    QByteArray m_received;
    qint64 m_jobBytes = 0;
    SpoolerHandle m_nextHandle = 1;
};

} // namespace zavod
