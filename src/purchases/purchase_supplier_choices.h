#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "purchases/supplier.h"
#include "purchases/supplier_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>

#include <qcoro/qcorotask.h>

namespace zavod {

// The suppliers a purchase can be given: every active supplier, by name, read in pages of 200
// in one job and read again when suppliers change, so that one added while a purchase form is
// open can be chosen at once. The newest read wins. UI thread only.
class PurchaseSupplierChoices : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    explicit PurchaseSupplierChoices(QObject* parent = nullptr);

    // Reads the suppliers and follows their changes from then on. A failed read is reported
    // under "purchases.errorTitle" and keeps the list it had.
    QCoro::Task<> start();
    QCoro::Task<> reload();

    QProperty<QList<Supplier>> suppliers;

    // Every active supplier by name, page after page, on the database thread.
    static QList<Supplier> readAll(Connection& c);

private:
    SupplierRepository m_repository;
    LoadSequence m_loads;
    ChangeReloader m_reloader;
};

} // namespace zavod
