#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/order.h"
#include "core/ui/app_dialog.h"

#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>

#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QWidget;

namespace zavod {

class AppButton;
class OpenOrdersModel;
class PosController;

// The open takeaway and delivery orders of the till, newest first, kept in step with the
// controller's list: each row its type, short number and customer, when it was opened and where
// it goes, its total and status. A tap on a row takes that order into the cart (asking first
// what becomes of an unsaved cart); the cancel button and a click outside close the dialog.
// The rows are painted by a list view, so that a long list costs only the rows on screen.
class OpenOrdersDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kMaxHeight = 620;

    // `askUnsaved` is the unsaved-cart question; the café's own when none is given.
    OpenOrdersDialog(PosController& controller, QWidget* parent, AskUnsavedCart askUnsaved = {});
    ~OpenOrdersDialog() override;

    // The parts, for tests and screenshots.
    AppButton* cancelButton() const { return m_cancel; }
    QListView* list() const { return m_list; }
    OpenOrdersModel* model() const { return m_model; }
    int rowCount() const;
    const Order& rowOrder(int index) const;
    // Shown while there is no open order.
    QLabel* emptyText() const { return m_empty; }

    // A tap on the order's row.
    QCoro::Task<> resumeOrder(Order order);

private:
    QWidget* buildHeader();
    void rebuild();

    QPointer<PosController> m_controller;
    AskUnsavedCart m_askUnsaved;
    AppButton* m_cancel = nullptr;
    QLabel* m_empty = nullptr;
    QListView* m_list = nullptr;
    OpenOrdersModel* m_model = nullptr;
    int m_listRoom = 0;
    bool m_resuming = false;
    QPropertyNotifier m_openWatch;
};

// Shows the open orders over `parent`'s window (the active one when null) until it is closed or
// an order was taken into the cart.
QCoro::Task<> openOpenOrdersDialog(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
