#pragma once

#include "core/debouncer.h"
#include "customer_accounts/customer.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace zavod {

// What the sale's customer picker chose: a customer, or none for a walk-in sale without an
// account. Closing the picker without a choice gives no result at all.
struct CustomerPickResult {
    std::optional<Customer> customer;
};

// The customer picker while it is open: the results of the last search to finish, whether a
// search runs, and the trimmed text typed. Typing searches 300 ms after the last edit; a failed
// search keeps the previous results. Destroying it drops a pending search. UI thread only.
class CustomerPickerState : public QObject {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<Customer>>(QString text)>;
    static constexpr std::chrono::milliseconds kQuietTime{300};

    // What the results area shows.
    enum class View { progress, list, message };

    explicit CustomerPickerState(Search search, QObject* parent = nullptr);

    QProperty<QList<Customer>> results;
    QProperty<bool> loading{false};
    QProperty<QString> query;

    // One edit of the search field.
    void edit(const QString& text);
    // Replaces the results with what `text` finds.
    QCoro::Task<> search(QString text);
    // Drops a pending search.
    void cancel() { m_debouncer.cancel(); }
    bool isSearchPending() const { return m_debouncer.isPending(); }

    View view() const;
    // The muted text of the message view: "pos.noCustomersMatch" for the query, or
    // "pos.startTypingCustomers" without one.
    QString messageText() const;

    // The first character of the name in upper case, "?" for an empty name.
    static QString initialOf(const Customer& customer);
    // The phone and the debt, those that apply, joined by " · ".
    static QString subtitleOf(const Customer& customer);
    // What remains of the credit limit (never below 0), only for a credit account.
    static std::optional<QString> creditTextOf(const Customer& customer);

private:
    Search m_search;
    Debouncer m_debouncer{kQuietTime};
};

} // namespace zavod
