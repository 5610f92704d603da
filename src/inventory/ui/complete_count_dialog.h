#pragma once

#include "core/ui/app_dialog.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class AppButton;

// Asks how a stock count ends: only closed with its counts, or with the stock set by each counted
// difference. Its own cancel button and a dismissal leave the count running.
class CompleteCountDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMessageWidth = 440;

    explicit CompleteCountDialog(QWidget* parent);

    // The choice that closed the dialog: true to reconcile the stock, false for counts only;
    // none while open and after a cancel or a dismissal.
    std::optional<bool> reconcile() const { return m_reconcile; }
    AppButton* cancelButton() const { return m_cancel; }
    AppButton* countsOnlyButton() const { return m_countsOnly; }
    AppButton* reconcileButton() const { return m_reconcileStock; }

private:
    void choose(bool reconcile);

    AppButton* m_cancel;
    AppButton* m_countsOnly;
    AppButton* m_reconcileStock;
    std::optional<bool> m_reconcile;
};

// Opens the dialog over `parent`: the choice made, or none.
QCoro::Task<std::optional<bool>> showCompleteCountDialog(QWidget* parent);
// Asks before a running count is thrown away; true only when confirmed.
QCoro::Task<bool> confirmCancelCount(QWidget* parent);

} // namespace zavod
