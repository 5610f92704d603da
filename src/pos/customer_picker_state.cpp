/*
 * Drives a customer search field: an edit updates the query at once and hands the search to a
 * debouncer, whose task later fills the results. The view and its message are derived from the
 * results, the loading flag and the query whenever they are asked for. The static helpers turn one
 * customer into the texts of its row.
 */
#include "pos/customer_picker_state.h"

#include "core/async.h"
#include "core/money.h"
#include "core/translations.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

CustomerPickerState::CustomerPickerState(Search search, QObject* parent)
    : QObject(parent)
    , m_search(std::move(search))
{
}

void CustomerPickerState::edit(const QString& text)
{
    const QString trimmed = text.trimmed();
    query = trimmed;
    // The trimmed text is captured by value because the call runs after `edit` has returned.
    m_debouncer.run([this, trimmed] { runDetached(u"CustomerPickerState.search"_s, search(trimmed)); });
}

// `text` is taken by value since the coroutine may still be suspended when the caller's string is
// gone.
QCoro::Task<> CustomerPickerState::search(QString text)
{
    if (!m_search) {
        co_return;
    }
    // The picker can be destroyed while the search is awaited. This guard lives in the coroutine,
    // so it can be asked afterwards without touching the object.
    QPointer<CustomerPickerState> self(this);
    loading = true;
    // Stays empty on failure, which tells a failed search from one that found nobody; the latter
    // does clear the list.
    std::optional<QList<Customer>> found;
    try {
        found = co_await m_search(text);
    } catch (const std::exception& failure) {
        // The cashier may simply type again; the list stays as it was.
        qWarning().noquote() << u"CustomerPickerState.search failed:"_s << failure.what();
    }
    // Must come before any member is used after the await.
    if (!stillAlive(self)) {
        co_return;
    }
    if (found) {
        results = *found;
    }
    loading = false;
}

CustomerPickerState::View CustomerPickerState::view() const
{
    // Existing results win over progress, so the old list stays visible while a new search runs.
    if (!results.value().isEmpty()) {
        return View::list;
    }
    return loading.value() ? View::progress : View::message;
}

QString CustomerPickerState::messageText() const
{
    if (query.value().isEmpty()) {
        return trKey(u"pos.startTypingCustomers"_s);
    }
    return trKey(u"pos.noCustomersMatch"_s, {{u"term"_s, query.value()}});
}

QString CustomerPickerState::initialOf(const Customer& customer)
{
    if (customer.name.isEmpty()) {
        return u"?"_s;
    }
    return customer.name.left(1).toUpper();
}

QString CustomerPickerState::subtitleOf(const Customer& customer)
{
    QStringList parts;
    if (customer.phone && !customer.phone->isEmpty()) {
        parts << *customer.phone;
    }
    if (customer.creditBalance > 0) {
        parts << trKey(u"pos.customerDebt"_s, {{u"amount"_s, formatMoney(customer.creditBalance)}});
    }
    return parts.join(u" · "_s);
}

std::optional<QString> CustomerPickerState::creditTextOf(const Customer& customer)
{
    if (customer.creditLimit < 1) {
        return std::nullopt;
    }
    // A limit of 5000 with 2000 owed leaves 3000; with 6000 owed it shows 0 instead of -1000.
    const qint64 remaining = std::max<qint64>(0, customer.creditLimit - customer.creditBalance);
    return trKey(u"pos.customerCredit"_s, {{u"amount"_s, formatMoney(remaining)}});
}

} // namespace zavod
