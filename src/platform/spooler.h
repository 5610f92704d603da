#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace zavod {

// An open printer of the system's print spooler; meaningful only to the spooler that issued it.
using SpoolerHandle = quint64;

// The system print spooler, one call per step of a raw print job. The job algorithm, its
// messages and its clean-up order live with the caller; an implementation only maps each step to
// the platform. Calls block, so callers run them on a worker thread; one job's calls stay on one
// thread, and jobs on different threads may run at the same time.
class Spooler {
public:
    virtual ~Spooler() = default;

    // Opens the named printer; nullopt when it cannot be opened.
    virtual std::optional<SpoolerHandle> openPrinter(const QString& name) = 0;
    // Starts a job named `documentName` whose data the printer takes as is when `dataType` is "RAW".
    virtual bool startDocument(SpoolerHandle printer, const QString& documentName, const QString& dataType)
        = 0;
    virtual bool startPage(SpoolerHandle printer) = 0;
    // Hands over up to all of `data`; the count the spooler took (possibly fewer bytes, possibly 0),
    // or nullopt when the call failed.
    virtual std::optional<qint64> write(SpoolerHandle printer, QByteArrayView data) = 0;
    virtual bool endPage(SpoolerHandle printer) = 0;
    virtual bool endDocument(SpoolerHandle printer) = 0;
    virtual bool closePrinter(SpoolerHandle printer) = 0;
    // Names of the local and connected printers in the spooler's order (empty names may occur);
    // nullopt when the spooler cannot be asked.
    virtual std::optional<QStringList> enumeratePrinters() = 0;
    // The error number of the calling thread's last failed call.
    virtual quint32 lastError() const = 0;
};

// The spooler of the system the program runs on.
std::shared_ptr<Spooler> systemSpooler();

} // namespace zavod
