#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "data/settings_repository.h"
#include "purchases/purchase.h"
#include "purchases/purchase_repository.h"
#include "purchases/supplier.h"
#include "purchases/supplier_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The key the suppliers list is sorted by within its page.
enum class SupplierSort { name, balance };

// Reorders one loaded page: names compared case-blind, balances as integers, reversed when not
// ascending. Equal keys keep their order.
void sortSupplierPage(QList<Supplier>& rows, SupplierSort sort, bool ascending);

// The state and actions of the suppliers screen: one page of active suppliers with its search,
// owed-only filter and in-page sort; the selected supplier with one page of its account entries
// and one of its purchases; and the writes on suppliers, each under `guard` and announced by
// notification. Everything follows the suppliers and purchases change events, its own writes
// included, so no action reloads directly. For every list only the newest request's answer is
// shown. Created when the screen opens, closed when it leaves. UI thread only.
class SuppliersController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kDetailPageSize = 25;

    explicit SuppliersController(QObject* parent = nullptr);
    ~SuppliersController() override;

    // Follows the suppliers and purchases changes, then loads page 1.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    // The list.
    QProperty<bool> isLoading{false};
    QProperty<QList<Supplier>> suppliers;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> search;
    QProperty<bool> owedOnly{false};
    QProperty<SupplierSort> sort{SupplierSort::name};
    QProperty<bool> sortAscending{true};
    // The selected supplier and its details.
    QProperty<std::optional<Supplier>> selected;
    QProperty<QList<SupplierTransaction>> transactions;
    QProperty<int> transactionsTotal{0};
    QProperty<int> transactionsPage{1};
    QProperty<bool> transactionsLoading{false};
    QProperty<QList<Purchase>> purchases;
    QProperty<int> purchasesTotal{0};
    QProperty<int> purchasesPage{1};
    QProperty<bool> purchasesLoading{false};
    // Whether the signed-in user manages suppliers, following the session.
    QProperty<bool> canManageSuppliers{false};

    // What the statement of a supplier reads the shop's details from.
    const SettingsRepository& settings() const { return m_settings; }

    // A page beyond the end (after a deactivation, say) loads the last page instead. A failure
    // keeps the rows shown.
    QCoro::Task<> loadSuppliers(int pageNumber);
    // Each stores its value and loads page 1.
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setOwedOnly(bool owed);
    // The same key again flips the direction; another key starts ascending.
    QCoro::Task<> toggleSort(SupplierSort key);

    // Shows `supplier` at once, then loads its fresh record and the first page of its entries and
    // of its purchases, side by side.
    QCoro::Task<> selectSupplier(Supplier supplier);
    // Closes the detail panel; the page numbers stay until the next selection.
    void clearSelection();
    // Nothing without a selection. An answer is shown only while the supplier it was read for is
    // still selected and no newer load of the same list began.
    QCoro::Task<> loadStatement(int pageNumber);
    QCoro::Task<> loadPurchaseHistory(int pageNumber);

    // Each write gives true when it wrote, false when a check or the write refused, already
    // reported to the user. Texts are taken as typed; the controller trims them.
    QCoro::Task<bool> addSupplier(QString name, QString phone, QString email, QString address, QString notes);
    // An optional field left empty keeps the stored value.
    QCoro::Task<bool> editSupplier(
        Supplier stored, QString name, QString phone, QString email, QString address, QString notes);
    QCoro::Task<bool> deactivateSupplier(Supplier supplier);
    // `amount` in minor units, at most the balance of `supplier` as given (the repository checks
    // the stored balance again).
    QCoro::Task<bool> paySupplier(Supplier supplier, qint64 amount, QString notes);

private:
    // The loads themselves: they throw, and their callers decide who hears of it.
    QCoro::Task<> fetchSuppliers(int pageNumber);
    QCoro::Task<> fetchSelected(QString id);
    QCoro::Task<> fetchTransactions(int pageNumber);
    QCoro::Task<> fetchPurchases(int pageNumber);
    // After a change event: the list, then the selected supplier's record, entries and
    // purchases, one after another, without busy flags or notifications.
    QCoro::Task<> reload();
    bool isSelected(const QString& id) const;

    SupplierRepository m_suppliers;
    PurchaseRepository m_purchases;
    SettingsRepository m_settings;
    ChangeReloader m_changes;
    // Which answer may be shown: every load, the event reloads included, takes a ticket here.
    LoadSequence m_listAnswers;
    LoadSequence m_recordAnswers;
    LoadSequence m_transactionAnswers;
    LoadSequence m_purchaseAnswers;
    // The busy flags, raised by the loads a user asked for only.
    LoadSequence m_listBusy{&isLoading};
    LoadSequence m_transactionsBusy{&transactionsLoading};
    LoadSequence m_purchasesBusy{&purchasesLoading};
};

} // namespace zavod
