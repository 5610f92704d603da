#pragma once

#include "core/ui/app_dialog.h"
#include "core/ui/dialog_runner.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QKeyEvent;
class QWidget;

namespace zavod {

class AppButton;
class LabeledField;

// What the cancel question says: the orders screen's words by default; the till has its own.
struct CancelReasonTexts {
    QString title;
    QString message; // under the title; none when empty
    QString fieldLabel;
    QString keepLabel;
    QString confirmLabel;
    QString requiredError; // under the field for a blank reason; none when empty
    int fieldWidth = 380;
    bool warningIcon = false; // a cancel icon in the error colour before the title

    static CancelReasonTexts ordersScreen();
};

// Asks why an order is cancelled. "Keep order" (or Escape) closes it with no reason; "Cancel
// order" closes it with the trimmed reason and does nothing while that is empty. A click outside
// does nothing.
class CancelReasonDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 380;

    explicit CancelReasonDialog(
        QWidget* parent, const CancelReasonTexts& texts = CancelReasonTexts::ordersScreen());

    LabeledField* reasonField() const { return m_reason; }
    AppButton* keepButton() const { return m_keep; }
    AppButton* cancelOrderButton() const { return m_cancelOrder; }
    // The trimmed reason once the dialog closed with one.
    std::optional<QString> reason() const { return m_result; }

protected:
    void showEvent(QShowEvent* event) override;
    // Return or Enter in the field presses "Cancel order".
    void keyPressEvent(QKeyEvent* event) override;

private:
    void submit();

    CancelReasonTexts m_texts;
    LabeledField* m_reason;
    AppButton* m_keep;
    AppButton* m_cancelOrder;
    std::optional<QString> m_result;
};

// Shows `dialog` and gives its reason, or nothing when the order is kept; the dialog goes after.
// The till's own dialog leaves the scanner to the till.
QCoro::Task<std::optional<QString>> runCancelReasonDialog(
    CancelReasonDialog* dialog, ScannerWhileOpen scanner = ScannerWhileOpen::left);

// Shows the dialog over the active window with the scanner paused; the reason, or nothing when
// the order is kept.
QCoro::Task<std::optional<QString>> askCancelReason(QWidget* parent = nullptr);

} // namespace zavod
