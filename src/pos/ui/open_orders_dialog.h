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
class QVBoxLayout;
class QWidget;

namespace zavod {

class AppButton;
class AutoDirectionText;
class PosController;

// The open takeaway and delivery orders of the till, newest first, kept in step with the
// controller's list: each row its type, short number and customer, when it was opened and where
// it goes, its total and status. A tap on a row takes that order into the cart (asking first
// what becomes of an unsaved cart); the cancel button and a click outside close the dialog.
class OpenOrdersDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kMaxHeight = 620;

    // `askUnsaved` is the unsaved-cart question; the café's own when none is given.
    OpenOrdersDialog(PosController& controller, QWidget* parent, AskUnsavedCart askUnsaved = {});
    ~OpenOrdersDialog() override;

    // The parts as last drawn, for tests and screenshots.
    AppButton* cancelButton() const { return m_cancel; }
    int rowCount() const { return int(m_rows.size()); }
    QWidget* row(int index) const { return m_rows.at(index).widget; }
    QString rowTitle(int index) const;
    QString rowSubtitle(int index) const;
    QString rowTotal(int index) const;
    const Order& rowOrder(int index) const { return m_rows.at(index).order; }
    // Shown while there is no open order.
    QLabel* emptyText() const { return m_empty; }

    // The row's title: the short number, then the customer's name and phone when there are any.
    static QString titleOf(const Order& order);
    // The row's subtitle: the local time it was opened, then the delivery address when any.
    static QString subtitleOf(const Order& order);

    // A tap on the order's row.
    QCoro::Task<> resumeOrder(Order order);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        AutoDirectionText* title = nullptr;
        AutoDirectionText* subtitle = nullptr;
        QLabel* total = nullptr;
        Order order;
    };

    QWidget* buildHeader();
    Row buildRow(const Order& order);
    void rebuild();

    QPointer<PosController> m_controller;
    AskUnsavedCart m_askUnsaved;
    AppButton* m_cancel = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<Row> m_rows;
    bool m_resuming = false;
    QPropertyNotifier m_openWatch;
};

// Shows the open orders over `parent`'s window (the active one when null) until it is closed or
// an order was taken into the cart.
QCoro::Task<> openOpenOrdersDialog(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
