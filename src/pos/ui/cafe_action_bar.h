#pragma once

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

namespace zavod {

class AppButton;
class PosController;

// The café's order actions at the foot of the cart. Without a saved order: save, save and
// print, and clear, enabled while the cart has lines and the till is not busy. With one: print
// the bill (while it has lines) and start a new order, which keeps the saved one as stored.
class CafeActionBar : public QWidget {
    Q_OBJECT
public:
    explicit CafeActionBar(PosController& controller, QWidget* parent = nullptr);

    AppButton* saveButton() const { return m_save; }
    AppButton* saveAndPrintButton() const { return m_saveAndPrint; }
    AppButton* clearButton() const { return m_clear; }
    AppButton* printBillButton() const { return m_printBill; }
    AppButton* newOrderButton() const { return m_newOrder; }
    // Which row shows: the saved order's (print bill, new order) or the unsaved cart's.
    bool showsSavedOrderRow() const;

private:
    void render();

    QPointer<PosController> m_controller;
    QWidget* m_unsavedRow;
    QWidget* m_savedRow;
    AppButton* m_save;
    AppButton* m_saveAndPrint;
    AppButton* m_clear;
    AppButton* m_printBill;
    AppButton* m_newOrder;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
