#include "core/guard.h"

#include <QDebug>
#include <QMetaObject>
#include <QStringList>

#include <cstdlib>
#include <execinfo.h>

namespace zavod::detail {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxFrames = 48;

// The frames of the handler that caught the failure. A coroutine is resumed from the event
// loop, so this shows which continuation ran the action rather than the throwing line; it is
// still the quickest pointer to the flow that failed, and costs nothing until something fails.
QString stackTrace()
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) {
        return u"(no stack trace available)"_s;
    }
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        lines << u"  #"_s + QString::number(i - 1) + u' ' + QString::fromLocal8Bit(symbols[i]);
    }
    std::free(symbols);
    return lines.join(u'\n');
}

} // namespace

QString ownerClassName(const QObject* owner)
{
    if (!owner) {
        return u"unknown"_s;
    }
    const QString name = QString::fromLatin1(owner->metaObject()->className());
    const qsizetype separator = name.lastIndexOf(u"::"_s);
    return separator < 0 ? name : name.mid(separator + 2);
}

void reportAppFailure(const QString& errorTitle, const AppException& error)
{
    notifyError(errorTitle, error.message());
}

void reportUnexpectedFailure(const QString& ownerName, const QString& errorTitle, const QString& what)
{
    qWarning().noquote() << u"guard("_s + ownerName + u"): unexpected error: "_s + what + u'\n'
            + stackTrace();
    notifyError(errorTitle, u"Unexpected error"_s);
}

BusyScope::BusyScope(QProperty<bool>* busy, QObject* owner)
    : m_busy(busy)
    , m_owner(owner)
    , m_tracksOwner(owner != nullptr)
{
    if (m_busy) {
        m_busy->setValue(true);
    }
}

BusyScope::~BusyScope()
{
    if (m_busy && (!m_tracksOwner || m_owner)) {
        m_busy->setValue(false);
    }
}

} // namespace zavod::detail
