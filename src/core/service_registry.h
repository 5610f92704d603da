#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace zavod {

// Thrown by `ServiceRegistry::get` for a type nobody registered: a programming error, not a
// user-facing one, so it is not an `AppException`.
class ServiceMissingError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Services and controllers looked up by type. Start-up registers the long-lived services as
// permanent; routes and some dialogs register their controllers under a scope and remove the
// scope when they close, which runs each object's `close()` (when it has one) and destroys it.
// UI thread only.
class ServiceRegistry {
public:
    static ServiceRegistry& instance();

    template <typename T> T& registerPermanent(std::shared_ptr<T> service)
    {
        add(std::type_index(typeid(T)), service, closerFor(service), QString());
        return *service;
    }

    // Registers `object` until `removeScope(scope)` (or `remove<T>()`) is called.
    template <typename T> T& registerScoped(const QString& scope, std::shared_ptr<T> object)
    {
        add(std::type_index(typeid(T)), object, closerFor(object), scope);
        return *object;
    }

    // The registered instance; throws `ServiceMissingError` when there is none.
    template <typename T> T& get() const
    {
        if (T* found = find<T>()) {
            return *found;
        }
        throw ServiceMissingError(std::string("service not registered: ") + typeid(T).name());
    }

    // The registered instance, or nullptr: many callers must cope with an absent service.
    template <typename T> T* find() const { return static_cast<T*>(lookup(std::type_index(typeid(T)))); }

    template <typename T> bool isRegistered() const { return find<T>() != nullptr; }

    // Removes a scoped registration of T, closing it. Permanent entries cannot be removed.
    template <typename T> void remove() { removeType(std::type_index(typeid(T))); }

    // Closes and removes every registration of `scope`, newest first.
    void removeScope(const QString& scope);

    // The types registered so far, in registration order (permanent and scoped).
    std::vector<std::type_index> registrationOrder() const;

    // Drops every registration without closing anything: a fresh registry for each test.
    void resetForTests();

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> object;
        std::function<void()> close;
        QString scope; // empty for permanent entries
    };

    template <typename T> static std::function<void()> closerFor(const std::shared_ptr<T>& object)
    {
        if constexpr (requires(T & t) { t.close(); }) {
            return [raw = object.get()] { raw->close(); };
        } else {
            return {};
        }
    }

    void add(std::type_index type, std::shared_ptr<void> object, std::function<void()> close,
        const QString& scope);
    void* lookup(std::type_index type) const;
    void removeType(std::type_index type);
    static void closeEntry(Entry& entry);

    std::vector<Entry> m_entries;
    std::vector<std::type_index> m_order;
};

inline ServiceRegistry& services()
{
    return ServiceRegistry::instance();
}

} // namespace zavod
