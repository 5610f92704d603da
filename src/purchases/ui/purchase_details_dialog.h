#pragma once

#include "core/debouncer.h"
#include "core/ui/app_dialog.h"
#include "purchases/purchase.h"

#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zavod {

class AppButton;
class PurchaseDetailsDialogState;
class PurchasesController;

// One purchase with its lines, notes and totals, and its print, cancel and payment buttons (the
// last two only for those who manage purchases and only while the purchase is not cancelled).
// It follows the purchases and suppliers changes while open; a click outside it closes it.
class PurchaseDetailsDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;
    static constexpr int kMaxHeight = 680;
    static constexpr int kSideMargin = 64;
    static constexpr int kEndMargin = 36;
    static constexpr int kTotalsWidth = 260;

    PurchaseDetailsDialog(PurchasesController& controller, Purchase purchase, QWidget* parent);
    ~PurchaseDetailsDialog() override;

    PurchaseDetailsDialogState& state() const { return *m_state; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* invoiceLabel() const { return m_invoice; }
    QToolButton* closeButton() const { return m_close; }
    AppButton* printButton() const { return m_print; }
    AppButton* cancelButton() const { return m_cancel; }
    AppButton* paymentButton() const { return m_payment; }
    QLabel* notesLabel() const { return m_notes; }
    // The chip labels of the header, in order.
    QStringList chipLabels() const;
    // Each line as drawn: label, quantity, unit cost, line total.
    QList<QStringList> lineTexts() const;
    // The totals as drawn: label and amount per row.
    QList<QStringList> totalRows() const;
    bool showsProgress() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void scheduleRender();
    void render();
    void renderHeader();
    void renderLines();
    void renderTotals();
    void fitToWindow();

    PurchaseDetailsDialogState* m_state;
    QLabel* m_title;
    QHBoxLayout* m_chips;
    QLabel* m_subtitle;
    QLabel* m_invoice;
    QToolButton* m_close;
    QStackedWidget* m_body;
    QGridLayout* m_lines;
    QLabel* m_notes;
    QVBoxLayout* m_totals;
    AppButton* m_print;
    AppButton* m_cancel;
    AppButton* m_payment;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

// Opens the details of `purchase` over `parent` for the screen's controller.
void showPurchaseDetails(PurchasesController& controller, const Purchase& purchase, QWidget* parent);

} // namespace zavod
