/*
 * Reports the failures of guarded actions and holds their busy flag. `runGuarded` creates the
 * scope before it calls the action's factory and picks a report function by the type of exception
 * caught. A refusal found without a throw takes the same two steps: notification first, then the
 * form field.
 */
#include "core/guard.h"

#include "core/field_refusals.h"
#include "core/stack_trace.h"

#include <QDebug>
#include <QMetaObject>
#include <QStringList>

namespace zavod::detail {

using namespace Qt::StringLiterals;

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
    // An error that names no field is ignored here, so it shows only as a notification.
    FieldRefusalScope::report(error.field(), error.message());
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
    // The QPointer turns null when the owner is destroyed; `m_tracksOwner` tells that apart from a
    // scope made without an owner, whose flag must still be reset.
    if (m_busy && (!m_tracksOwner || m_owner)) {
        m_busy->setValue(false);
    }
}

} // namespace zavod::detail

namespace zavod {

void notifyRefusal(const QString& title, const QString& message, const QString& field)
{
    notifyError(title, message);
    FieldRefusalScope::report(field, message);
}

} // namespace zavod
