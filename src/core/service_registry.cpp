#include "core/service_registry.h"

#include <QDebug>

#include <algorithm>

namespace zavod {

ServiceRegistry& ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::add(std::type_index type, std::shared_ptr<void> object,
                          std::function<void()> close, const QString& scope)
{
    if (lookup(type)) {
        throw std::logic_error(std::string("service registered twice: ") + type.name());
    }
    m_entries.push_back(Entry{type, std::move(object), std::move(close), scope});
    m_order.push_back(type);
}

void* ServiceRegistry::lookup(std::type_index type) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.type == type; });
    return it == m_entries.end() ? nullptr : it->object.get();
}

void ServiceRegistry::closeEntry(Entry& entry)
{
    if (!entry.close) {
        return;
    }
    try {
        entry.close();
    } catch (const std::exception& e) {
        qWarning().noquote() << "ServiceRegistry: close failed:" << e.what();
    }
}

void ServiceRegistry::removeType(std::type_index type)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.type == type; });
    if (it == m_entries.end()) {
        return;
    }
    if (it->scope.isEmpty()) {
        throw std::logic_error(std::string("permanent service cannot be removed: ") + type.name());
    }
    // Take the entry out first: a close step that looks itself up must already miss.
    Entry entry = std::move(*it);
    m_entries.erase(it);
    closeEntry(entry);
}

void ServiceRegistry::removeScope(const QString& scope)
{
    if (scope.isEmpty()) {
        return;
    }
    std::vector<Entry> removed;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->scope == scope) {
            removed.push_back(std::move(*it));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        closeEntry(*it);
    }
}

std::vector<std::type_index> ServiceRegistry::registrationOrder() const
{
    return m_order;
}

void ServiceRegistry::resetForTests()
{
    // Destroyed only once the registry is already empty: a dropped object whose destructor calls
    // back into the registry (a router removing its routes' scopes) must find a consistent one.
    std::vector<Entry> dropped;
    dropped.swap(m_entries);
    m_order.clear();
    dropped.clear();
}

} // namespace zavod
