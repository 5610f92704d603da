#include "core/audit_sink.h"

#include "core/service_registry.h"

#include <QDebug>

namespace zavod {

using namespace Qt::StringLiterals;

QCoro::Task<> logAudit(AuditRequest request)
{
    AuditSink* sink = services().find<AuditSink>();
    if (!sink) {
        co_return;
    }
    const QString action = request.action;
    try {
        co_await sink->log(std::move(request));
    } catch (const std::exception& e) {
        // A sink that broke its promise still must not fail the operation that already committed.
        qWarning().noquote() << u"logAudit(\""_s + action + u"\") failed: "_s + QString::fromUtf8(e.what());
    }
}

} // namespace zavod
