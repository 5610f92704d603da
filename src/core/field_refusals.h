#pragma once

#include <QString>

#include <functional>

namespace zavod {

// Carries a refusal that names a form field to the form whose save caused it, besides the error
// notification `guard` shows: a form opens a scope for as long as its save runs, and the newest
// open scope hears each refusal. UI thread only.
class FieldRefusalScope {
public:
    using Listener = std::function<void(const QString& field, const QString& message)>;

    explicit FieldRefusalScope(Listener listener);
    ~FieldRefusalScope();
    FieldRefusalScope(const FieldRefusalScope&) = delete;
    FieldRefusalScope& operator=(const FieldRefusalScope&) = delete;

    // Tells the newest open scope; without one, nothing happens. False when nobody heard it.
    static bool report(const QString& field, const QString& message);

private:
    Listener m_listener;
};

} // namespace zavod
