#include "core/service_registry.h"

#include <QDebug>

#include <algorithm>

namespace zavod {

ServiceRegistry& ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

bool ServiceRegistry::Entry::answers(std::type_index wanted) const
{
    return type == wanted || std::any_of(interfaces.begin(), interfaces.end(), [&](const Facet& f) {
        return f.type == wanted;
    });
}

void ServiceRegistry::add(std::type_index type, std::vector<Facet> interfaces, std::shared_ptr<void> object,
    std::function<void()> close, const QString& scope)
{
    std::vector<std::type_index> types{type};
    for (const Facet& facet : interfaces) {
        types.push_back(facet.type);
    }
    for (const std::type_index& wanted : types) {
        for (const Entry& existing : m_entries) {
            // Only scoped registrations of different scopes may stand side by side.
            if (existing.answers(wanted)
                && (scope.isEmpty() || existing.scope.isEmpty() || existing.scope == scope)) {
                throw std::logic_error(std::string("service registered twice: ") + wanted.name());
            }
        }
    }
    m_entries.push_back(Entry{type, std::move(interfaces), std::move(object), std::move(close), scope});
    m_order.push_back(type);
}

const ServiceRegistry::Entry* ServiceRegistry::newest(std::type_index type) const
{
    auto it
        = std::find_if(m_entries.rbegin(), m_entries.rend(), [&](const Entry& e) { return e.answers(type); });
    return it == m_entries.rend() ? nullptr : &*it;
}

void* ServiceRegistry::lookup(std::type_index type) const
{
    const Entry* entry = newest(type);
    if (!entry) {
        return nullptr;
    }
    if (entry->type == type) {
        return entry->object.get();
    }
    for (const Facet& facet : entry->interfaces) {
        if (facet.type == type) {
            return facet.object;
        }
    }
    return nullptr;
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

void ServiceRegistry::dropAt(std::size_t index)
{
    // Out first: a close step or destructor that looks itself up must already miss, and one that
    // calls back into the registry (a router removing its routes' scopes) finds it consistent.
    Entry entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    closeEntry(entry);
}

bool ServiceRegistry::dropNewestWhere(const std::function<bool(const Entry&)>& matches)
{
    auto it = std::find_if(m_entries.rbegin(), m_entries.rend(), matches);
    if (it == m_entries.rend()) {
        return false;
    }
    dropAt(static_cast<std::size_t>(std::distance(m_entries.begin(), it.base()) - 1));
    return true;
}

void ServiceRegistry::removeType(std::type_index type)
{
    const Entry* entry = nullptr;
    for (const Entry& candidate : m_entries) {
        if (candidate.type == type) {
            entry = &candidate;
        }
    }
    if (entry && entry->scope.isEmpty()) {
        throw std::logic_error(std::string("permanent service cannot be removed: ") + type.name());
    }
    dropNewestWhere([&](const Entry& e) { return e.type == type; });
}

void ServiceRegistry::removeScope(const QString& scope)
{
    if (scope.isEmpty()) {
        return;
    }
    while (dropNewestWhere([&](const Entry& e) { return e.scope == scope; })) { }
}

void ServiceRegistry::shutdown()
{
    // Scoped registrations lean on the permanent services, never the other way round.
    while (dropNewestWhere([](const Entry& e) { return !e.scope.isEmpty(); })) { }
    while (dropNewestWhere([](const Entry&) { return true; })) { }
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
