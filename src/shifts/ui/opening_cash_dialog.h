#pragma once

#include "core/ui/form_dialog.h"
#include "shifts/opening_cash_form.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class DenominationCounter;
class LabeledField;
class SegmentedChoice;

// Asks for the cash in the drawer when a shift opens, typed as one amount or counted note by
// note. It only collects and checks the amount; the shifts screen opens the shift with it.
class OpeningCashDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 440;

    explicit OpeningCashDialog(QWidget* parent);

    // Shows the dialog with the scanner paused; the opening cash, or none when cancelled.
    static QCoro::Task<std::optional<qint64>> ask(QWidget* parent);

    const OpeningCashForm& form() const { return m_form; }
    // The accepted amount; none until the dialog closed with one.
    std::optional<qint64> openingCash() const { return m_result; }
    SegmentedChoice* modeChoice() const { return m_mode; }
    LabeledField* amountField() const { return m_amount; }
    DenominationCounter* counter() const { return m_counter; }
    void setMode(CashEntryMode mode);

private:
    // Sizes the dialog to what it shows now; the stack and the column cache their old sizes.
    void refit();
    bool accepts();

    OpeningCashForm m_form;
    std::optional<qint64> m_result;
    SegmentedChoice* m_mode;
    QVBoxLayout* m_column;
    QStackedWidget* m_pages;
    LabeledField* m_amount;
    DenominationCounter* m_counter;
};

} // namespace zavod
