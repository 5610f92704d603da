#include "core/field_refusals.h"

#include <QList>

namespace zavod {

namespace {

// Open scopes, oldest first. Saves of two forms may overlap across their waits, so a scope leaves
// from wherever it stands, not only from the end.
QList<FieldRefusalScope*>& openScopes()
{
    static QList<FieldRefusalScope*> scopes;
    return scopes;
}

} // namespace

FieldRefusalScope::FieldRefusalScope(Listener listener)
    : m_listener(std::move(listener))
{
    openScopes().append(this);
}

FieldRefusalScope::~FieldRefusalScope()
{
    openScopes().removeOne(this);
}

bool FieldRefusalScope::report(const QString& field, const QString& message)
{
    if (field.isEmpty() || openScopes().isEmpty()) {
        return false;
    }
    // Copied first: the listener may close scopes.
    const Listener listener = openScopes().constLast()->m_listener;
    if (listener) {
        listener(field, message);
    }
    return true;
}

} // namespace zavod
