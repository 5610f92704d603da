#pragma once

#include "platform/spooler.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace zavod {

// The spooler on Linux: CUPS. A printer is a CUPS destination; a job is created on it and its one
// document is sent raw ("application/vnd.cups-raw"), so the queue passes the bytes through
// untouched. Error numbers are CUPS status codes. Each open printer holds its own connection to
// the scheduler, so jobs on different threads never share one. Thread-safe.
class CupsSpooler final : public Spooler {
public:
    // `server` is a host name or the path of the scheduler's local socket; empty means the
    // system's configured scheduler.
    explicit CupsSpooler(QString server = {});
    ~CupsSpooler() override;
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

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
    struct OpenPrinter;

    OpenPrinter* lookup(SpoolerHandle printer);

    QString m_server;
    std::mutex m_mutex;
    std::map<SpoolerHandle, std::unique_ptr<OpenPrinter>> m_open;
    SpoolerHandle m_nextHandle = 1;
};

} // namespace zavod
