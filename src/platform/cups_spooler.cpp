/*
 * Sends raw print jobs to a CUPS scheduler through numbered handles. Opening a printer connects,
 * checks that the destination exists and files the connection under a new handle; after that a job
 * is created, its single document is started, fed and finished, and closing drops the connection.
 * Each step checks the progress left by the earlier ones and refuses a call that comes out of
 * order. Error codes are kept per thread, so they have to be read on the thread whose call failed.
 */
#include "platform/cups_spooler.h"

#include <cups/cups.h>

namespace zavod {

namespace {

// A successful call does not reset this, so the value means something only right after a failure.
thread_local quint32 t_lastError = 0;

// Records the CUPS status of the call that just failed, or `fallback` when CUPS reported none
// (a connection that never opened, a destination that simply is not there).
bool fail(ipp_status_t fallback)
{
    const ipp_status_t status = cupsLastError();
    // CUPS counts statuses up to IPP_STATUS_OK_EVENTS_COMPLETE as success, so such a value cannot
    // explain a failure. With a last status of 0 and IPP_STATUS_ERROR_NOT_FOUND (0x0406) as
    // fallback, 1030 is stored.
    t_lastError = static_cast<quint32>(status > IPP_STATUS_OK_EVENTS_COMPLETE ? status : fallback);
    return false;
}

} // namespace

// The progress of one handle. A jobId of 0 means no job yet; the two flags then turn true in order
// and never go back, so a handle carries at most one job.
struct CupsSpooler::OpenPrinter {
    QByteArray name;
    http_t* http = nullptr;
    QByteArray documentName;
    int jobId = 0;
    bool documentStarted = false;
    bool documentFinished = false;
};

CupsSpooler::CupsSpooler(QString server)
    : m_server(std::move(server))
{
}

CupsSpooler::~CupsSpooler()
{
    // Handles that were never closed still own a connection, which the map's destructor would not
    // close.
    for (auto& [handle, open] : m_open) {
        httpClose(open->http);
    }
}

namespace {

http_t* connectToScheduler(const QString& server)
{
    const QByteArray host = server.isEmpty() ? QByteArray(cupsServer()) : server.toUtf8();
    // The connection is a blocking one, and the attempt gives up with null after 30000 ms, half a
    // minute.
    return httpConnect2(host.constData(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

} // namespace

// The lock covers only the search. The pointer stays good afterwards because the map holds each
// entry by unique_ptr, but only until closePrinter takes that handle, so a handle must not be
// closed while another call is using it.
CupsSpooler::OpenPrinter* CupsSpooler::lookup(SpoolerHandle printer)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_open.find(printer);
    return found == m_open.end() ? nullptr : found->second.get();
}

std::optional<SpoolerHandle> CupsSpooler::openPrinter(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    http_t* http = connectToScheduler(m_server);
    if (!http) {
        fail(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
        return std::nullopt;
    }
    // Looked up only to prove that the printer exists; later calls use its name, so the result is
    // freed at once.
    cups_dest_t* dest = cupsGetNamedDest(http, utf8.constData(), nullptr);
    if (!dest) {
        fail(IPP_STATUS_ERROR_NOT_FOUND);
        httpClose(http);
        return std::nullopt;
    }
    cupsFreeDests(1, dest);

    auto open = std::make_unique<OpenPrinter>();
    open->name = utf8;
    open->http = http;
    // Taken only after the network work, so a slow scheduler does not hold up the other handles.
    const std::lock_guard lock(m_mutex);
    const SpoolerHandle handle = m_nextHandle++;
    m_open.emplace(handle, std::move(open));
    return handle;
}

bool CupsSpooler::startDocument(SpoolerHandle printer, const QString& documentName, const QString& dataType)
{
    OpenPrinter* open = lookup(printer);
    // jobId stays set after endDocument too, so a second job needs a newly opened handle.
    if (!open || open->jobId != 0) {
        return fail(IPP_STATUS_ERROR_BAD_REQUEST);
    }
    // Only raw data is ever sent: the bytes are printer commands and no filter may touch them.
    if (dataType != QStringLiteral("RAW")) {
        return fail(IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
    }
    open->documentName = documentName.toUtf8();
    open->jobId
        = cupsCreateJob(open->http, open->name.constData(), open->documentName.constData(), 0, nullptr);
    // cupsCreateJob returns 0 on failure, which leaves the handle as it was, without a job.
    if (open->jobId == 0) {
        return fail(IPP_STATUS_ERROR_INTERNAL);
    }
    return true;
}

bool CupsSpooler::startPage(SpoolerHandle printer)
{
    OpenPrinter* open = lookup(printer);
    if (!open || open->jobId == 0 || open->documentStarted) {
        return fail(IPP_STATUS_ERROR_BAD_REQUEST);
    }
    // A raw job is one document; its page boundaries are the printer's business.
    const http_status_t status = cupsStartDocument(
        open->http, open->name.constData(), open->jobId, open->documentName.constData(), CUPS_FORMAT_RAW, 1);
    // HTTP_STATUS_CONTINUE is how CUPS says it is ready for the document's bytes.
    if (status != HTTP_STATUS_CONTINUE) {
        return fail(IPP_STATUS_ERROR_INTERNAL);
    }
    open->documentStarted = true;
    return true;
}

std::optional<qint64> CupsSpooler::write(SpoolerHandle printer, QByteArrayView data)
{
    OpenPrinter* open = lookup(printer);
    if (!open || !open->documentStarted || open->documentFinished) {
        fail(IPP_STATUS_ERROR_BAD_REQUEST);
        return std::nullopt;
    }
    if (cupsWriteRequestData(open->http, data.data(), static_cast<size_t>(data.size()))
        != HTTP_STATUS_CONTINUE) {
        fail(IPP_STATUS_ERROR_INTERNAL);
        return std::nullopt;
    }
    // CUPS either accepts the whole block or reports an error, so a partial count is never
    // returned.
    return data.size();
}

bool CupsSpooler::endPage(SpoolerHandle printer)
{
    OpenPrinter* open = lookup(printer);
    if (!open || !open->documentStarted || open->documentFinished) {
        return fail(IPP_STATUS_ERROR_BAD_REQUEST);
    }
    // The scheduler's verdict on the document arrives here. On failure documentFinished stays
    // false, which makes endDocument cancel the job.
    if (cupsFinishDocument(open->http, open->name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return fail(IPP_STATUS_ERROR_INTERNAL);
    }
    open->documentFinished = true;
    return true;
}

bool CupsSpooler::endDocument(SpoolerHandle printer)
{
    OpenPrinter* open = lookup(printer);
    if (!open || open->jobId == 0) {
        return fail(IPP_STATUS_ERROR_BAD_REQUEST);
    }
    // The document was sent as the job's last one, so the scheduler needs no further call to print
    // it.
    if (open->documentFinished) {
        return true;
    }
    // A job whose document never arrived complete would wait in the queue; it is withdrawn.
    if (cupsCancelJob2(open->http, open->name.constData(), open->jobId, 0) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return fail(IPP_STATUS_ERROR_INTERNAL);
    }
    return true;
}

bool CupsSpooler::closePrinter(SpoolerHandle printer)
{
    // Moved out of the map under the lock, so that the connection is closed after the lock is
    // released.
    std::unique_ptr<OpenPrinter> open;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_open.find(printer);
        if (found == m_open.end()) {
            return fail(IPP_STATUS_ERROR_BAD_REQUEST);
        }
        open = std::move(found->second);
        m_open.erase(found);
    }
    httpClose(open->http);
    return true;
}

std::optional<QStringList> CupsSpooler::enumeratePrinters()
{
    http_t* http = connectToScheduler(m_server);
    if (!http) {
        fail(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
        return std::nullopt;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    // Read before httpClose, so that it still belongs to the listing.
    const ipp_status_t status = cupsLastError();
    httpClose(http);
    // The scheduler answers "not found" when it has no printers at all.
    if (count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
        cupsFreeDests(count, dests);
        fail(IPP_STATUS_ERROR_INTERNAL);
        return std::nullopt;
    }
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Instances are saved option sets of a printer already listed under its own name.
        if (!dests[i].instance) {
            names.append(dests[i].name ? QString::fromUtf8(dests[i].name) : QString());
        }
    }
    cupsFreeDests(count, dests);
    return names;
}

quint32 CupsSpooler::lastError() const
{
    return t_lastError;
}

std::shared_ptr<Spooler> systemSpooler()
{
    return std::make_shared<CupsSpooler>();
}

} // namespace zavod
