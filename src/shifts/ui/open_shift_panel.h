#pragma once

#include "shifts/shift.h"
#include "shifts/shift_summary.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;

namespace zavod {

class AppButton;
class FlowLayout;
class ShiftStatGrid;
class ShiftsController;

// The signed-in user's open shift: who opened it and when, its figures as stat cards, its
// payments by method, and the X report and close buttons. Follows the controller.
class OpenShiftPanel : public QWidget {
    Q_OBJECT
public:
    explicit OpenShiftPanel(ShiftsController& controller, QWidget* parent = nullptr);

    AppButton* xReportButton() const { return m_xReport; }
    AppButton* closeButton() const { return m_close; }
    ShiftStatGrid* statGrid() const { return m_grid; }
    QString openedByText() const;
    // The chips' texts ("Cash $12.00"), in order; empty while the summary is not loaded.
    QStringList paymentChips() const;
    // "shifts.noPaymentsYet" while shown, else empty.
    QString noPaymentsText() const;
    bool showsProgress() const;

private:
    void render();
    void renderSummary(const ShiftSummary& summary);

    QPointer<ShiftsController> m_controller;
    QLabel* m_openedBy;
    AppButton* m_xReport;
    AppButton* m_close;
    QStackedWidget* m_figures;
    ShiftStatGrid* m_grid;
    QLabel* m_paymentsHeading;
    QLabel* m_noPayments;
    QWidget* m_chips;
    FlowLayout* m_chipFlow;
    std::optional<ShiftSummary> m_shown;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
