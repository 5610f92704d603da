#pragma once

#include "core/load_sequence.h"
#include "customer_accounts/customer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

// The customers a typed text finds, one read per call.
using CustomerSearch = std::function<QCoro::Task<QList<Customer>>(QString text)>;

// What the customer filter dialog lists: the customers found for the text typed last. Only the
// newest search shows its rows, and none does once the dialog has closed. UI thread only.
class CustomerFilterDialogState : public QObject {
    Q_OBJECT
public:
    // `search` runs only while `searcher`, the object it reads through, lives.
    CustomerFilterDialogState(QObject& searcher, CustomerSearch search, QObject* parent = nullptr);

    QProperty<QList<Customer>> results;
    // True while any search runs.
    QProperty<bool> searching{false};

    // Runs at once for every text, the empty one included; a failure is reported and keeps the
    // rows shown.
    QCoro::Task<> search(QString text);
    // Searches still under way are dropped.
    void close();
    bool isClosed() const { return m_closed; }

private:
    QPointer<QObject> m_searcher;
    CustomerSearch m_search;
    LoadSequence m_searches{&searching};
    bool m_closed = false;
};

} // namespace zavod
