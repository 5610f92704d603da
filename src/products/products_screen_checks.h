#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// The checks and confirmations shared by the tabs of the products screen. UI thread only.

// True when the signed-in user manages products; otherwise shows the permission notice.
bool ensureCanManageProducts();
// Throws the permission refusal unless the signed-in user manages products. A write calls it
// again when it starts: the screen's check ran before any confirmation, and the session may
// have changed since.
void requireProductsManager();
// The translation of `key` with its "name" placeholder filled.
QString trWithName(const QString& key, const QString& name);
// Asks to deactivate `name`; "kind" completes the keys products.confirm.deactivate<kind>Title
// and …Message. False without a dialog service (nothing is changed then).
QCoro::Task<bool> confirmProductsDeactivation(QString kind, QString name);
// A dangerous confirmation with the screen's "deactivate" button.
QCoro::Task<bool> confirmProductsDanger(QString title, QString message);

} // namespace zavod
