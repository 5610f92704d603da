#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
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
// A service that other code finds through an interface it implements lists that interface as
// `using ServiceInterfaces = std::tuple<AuditSink>;`, and lookups of the interface answer with
// the same object. UI thread only.
class ServiceRegistry {
public:
    static ServiceRegistry& instance();

    // Throws std::logic_error when T (or one of its interfaces) is already registered.
    template <typename T> T& registerPermanent(std::shared_ptr<T> service)
    {
        add(std::type_index(typeid(T)), interfacesOf(service.get()), service, closerFor(service), QString());
        return *service;
    }

    // Registers `object` until `removeScope(scope)` (or `remove<T>()`) is called. Scopes stack: a
    // route opened again while it is still on the navigation stack registers a second controller
    // of the same type, which lookups find until its scope is removed. Throws std::logic_error when
    // T is permanent or already registered under this scope.
    template <typename T> T& registerScoped(const QString& scope, std::shared_ptr<T> object)
    {
        add(std::type_index(typeid(T)), interfacesOf(object.get()), object, closerFor(object), scope);
        return *object;
    }

    // The newest registered instance; throws `ServiceMissingError` when there is none.
    template <typename T> T& get() const
    {
        if (T* found = find<T>()) {
            return *found;
        }
        throw ServiceMissingError(std::string("service not registered: ") + typeid(T).name());
    }

    // The newest registered instance, or nullptr: many callers must cope with an absent service.
    template <typename T> T* find() const { return static_cast<T*>(lookup(std::type_index(typeid(T)))); }

    template <typename T> bool isRegistered() const { return find<T>() != nullptr; }

    // Removes the newest scoped registration of T, closing it. Permanent entries cannot be removed.
    template <typename T> void remove() { removeType(std::type_index(typeid(T))); }

    // Closes and removes every registration of `scope`, newest first.
    void removeScope(const QString& scope);

    // The end of the program: closes and destroys every scoped registration, then every permanent
    // one, newest first, so that each object is gone before anything it was built on. Each entry
    // leaves the registry before its close step runs, and is destroyed before the next one is
    // closed; a close step that fails is logged. The registry is empty afterwards.
    void shutdown();

    // The types registered so far, in registration order (permanent and scoped).
    std::vector<std::type_index> registrationOrder() const;

    // Drops every registration without closing anything: a fresh registry for each test.
    void resetForTests();

private:
    // One more type an entry answers to, with the object's address as that type.
    struct Facet {
        std::type_index type;
        void* object;
    };

    struct Entry {
        std::type_index type;
        std::vector<Facet> interfaces;
        std::shared_ptr<void> object;
        std::function<void()> close;
        QString scope; // empty for permanent entries

        bool answers(std::type_index wanted) const;
    };

    template <typename T> static std::function<void()> closerFor(const std::shared_ptr<T>& object)
    {
        if constexpr (requires(T & t) { t.close(); }) {
            return [raw = object.get()] { raw->close(); };
        } else {
            return {};
        }
    }

    template <typename T> static std::vector<Facet> interfacesOf(T* object)
    {
        if constexpr (requires { typename T::ServiceInterfaces; }) {
            return [object]<typename... I>(std::tuple<I...>*) {
                return std::vector<Facet>{Facet{std::type_index(typeid(I)), static_cast<I*>(object)}...};
            }(static_cast<typename T::ServiceInterfaces*>(nullptr));
        } else {
            return {};
        }
    }

    void add(std::type_index type, std::vector<Facet> interfaces, std::shared_ptr<void> object,
        std::function<void()> close, const QString& scope);
    const Entry* newest(std::type_index type) const;
    void* lookup(std::type_index type) const;
    void removeType(std::type_index type);
    // Takes the entry at `index` out, then closes and destroys it.
    void dropAt(std::size_t index);
    // Drops the newest entry that `matches`; false when there is none.
    bool dropNewestWhere(const std::function<bool(const Entry&)>& matches);
    static void closeEntry(Entry& entry);

    std::vector<Entry> m_entries;
    std::vector<std::type_index> m_order;
};

inline ServiceRegistry& services()
{
    return ServiceRegistry::instance();
}

} // namespace zavod
