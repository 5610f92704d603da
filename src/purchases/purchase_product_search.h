#pragma once

#include "purchases/purchases_controller.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

// The search behind the purchase form's product picker. Every change of the text searches at
// once; a request counter decides which answer is shown, so an answer to an older text is
// dropped and clearing the text empties the results at once. Picking a result drops every
// answer still under way, hands the item to the form and asks for the focus back when the form
// is done with it. `changed` asks the picker to render again. UI thread only.
class PurchaseProductSearch : public QObject {
    Q_OBJECT
public:
    // The items for the text as typed (the search trims it); an empty list when it failed.
    using Search = std::function<QCoro::Task<QList<PurchasePickItem>>(QString text)>;
    // Adds the item to the form; ends when the form is done with it (a variant question included).
    using Pick = std::function<QCoro::Task<>(PurchasePickItem item)>;

    PurchaseProductSearch(Search search, Pick pick, QObject* parent = nullptr);

    const QList<PurchasePickItem>& results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    int requestCount() const { return m_requests; }

    // The text of the field changed: searches it, or empties the results for blank text.
    QCoro::Task<> setText(QString text);
    // Takes `item`: the field is to be cleared, the results empty, then the form adds it.
    QCoro::Task<> pick(PurchasePickItem item);
    // Enter in the field: the first result of the answer for the text as typed, waiting for that
    // answer while it runs; nothing without results.
    QCoro::Task<> pickFirst();

Q_SIGNALS:
    void changed();
    // The field is to be emptied (a pick took its text).
    void clearRequested();
    // The form is done with a pick: the field may take the keyboard again.
    void focusRequested();

private:
    Search m_search;
    Pick m_pick;
    QList<PurchasePickItem> m_results;
    QString m_text;
    bool m_searching = false;
    int m_requests = 0;
    // The request whose answer Enter is waiting for; 0 for none.
    int m_pickOnAnswer = 0;
};

} // namespace zavod
