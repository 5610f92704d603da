/*
 * Sends raw bytes to a Windows printer through the spooler, and lists the printers it knows. A job
 * goes through open, document, page and write in that order, and each refusal becomes an exception
 * with a readable message. A scope guard records how far the job got, so the same cleanup serves
 * success and failure.
 */
#include "printing/spooler_printer.h"

#include "platform/spooler.h"
#include "printing/printer_exception.h"

#include <algorithm>
#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString& name)
{
    return u"\""_s + name + u"\""_s;
}

// Reads the spooler's last error, so it must run before another spooler call can replace it. In
// the throws below the message is complete before unwinding starts the cleanup calls.
QString errorNumber(const Spooler& spooler)
{
    return u" (Windows error "_s + QString::number(spooler.lastError()) + u')';
}

// Undoes the steps that succeeded when it goes out of scope, innermost first, whatever ended
// the job. Their own failures change nothing: the job's outcome is already decided.
class OpenJob {
public:
    OpenJob(Spooler& spooler, SpoolerHandle printer)
        : m_spooler(spooler)
        , m_printer(printer)
    {
    }
    ~OpenJob()
    {
        if (m_pageStarted) {
            m_spooler.endPage(m_printer);
        }
        if (m_documentStarted) {
            m_spooler.endDocument(m_printer);
        }
        m_spooler.closePrinter(m_printer);
    }
    // A copy would end the page and document and close the handle a second time.
    OpenJob(const OpenJob&) = delete;
    OpenJob& operator=(const OpenJob&) = delete;

    void documentStarted() { m_documentStarted = true; }
    void pageStarted() { m_pageStarted = true; }

private:
    Spooler& m_spooler;
    SpoolerHandle m_printer;
    bool m_documentStarted = false;
    bool m_pageStarted = false;
};

} // namespace

void writeToSpoolerPrinter(Spooler& spooler, const QString& name, const QByteArray& bytes)
{
    const std::optional<SpoolerHandle> printer = spooler.openPrinter(name);
    if (!printer) {
        throw PrinterException(u"Printer "_s + quoted(name) + u" could not be opened"_s + errorNumber(spooler)
            + u". Check that it is installed and online."_s);
    }
    // Created only once the printer is open, so its destructor always has a handle to close.
    OpenJob job(spooler, *printer);

    if (!spooler.startDocument(*printer, kSpoolerDocumentName.toString(), u"RAW"_s)) {
        throw PrinterException(u"Printer "_s + quoted(name) + u" rejected the print job"_s
            + errorNumber(spooler) + u". It may be offline or paused."_s);
    }
    // Marked only after success, so a rejected document is never ended.
    job.documentStarted();

    if (!spooler.startPage(*printer)) {
        throw PrinterException(
            u"Printer "_s + quoted(name) + u" failed to start a page"_s + errorNumber(spooler) + u"."_s);
    }
    job.pageStarted();

    qint64 written = 0;
    // The spooler may take part of the data: of 1000 bytes it might take 600, and the next call
    // then offers the remaining 400.
    while (written < bytes.size()) {
        const std::optional<qint64> taken = spooler.write(*printer, QByteArrayView(bytes).sliced(written));
        if (!taken) {
            throw PrinterException(u"Writing to printer "_s + quoted(name) + u" failed"_s
                + errorNumber(spooler) + u". The printer may have gone offline."_s);
        }
        // Without this check, a spooler that takes 0 bytes would keep the loop running forever.
        if (*taken <= 0) {
            throw PrinterException(u"Printer "_s + quoted(name) + u" stopped accepting data mid-job."_s);
        }
        written += *taken;
    }
}

QStringList listSpoolerPrinters(Spooler& spooler)
{
    const std::optional<QStringList> found = spooler.enumeratePrinters();
    if (!found) {
        throw PrinterException(u"Could not list installed printers"_s + errorNumber(spooler) + u"."_s);
    }
    // Names that differ only in letter case keep the spooler's order, because the sort below is
    // stable.
    QStringList names;
    for (const QString& name : *found) {
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    // Plain code-unit order of the lower-case forms, not the locale's collation.
    std::stable_sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

} // namespace zavod
