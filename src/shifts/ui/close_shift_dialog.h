#pragma once

#include "core/ui/form_dialog.h"
#include "shifts/close_shift_form.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class DenominationCounter;
class LabeledField;
class SegmentedChoice;

// Asks for the counted drawer cash and closing notes of the shift being closed, shows the
// shift's figures and compares the count with the expected cash as it is entered. It only
// collects and checks; the shifts screen closes the shift with the result.
class CloseShiftDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 460;

    CloseShiftDialog(ShiftSummary summary, QWidget* parent);

    // Shows the dialog with the scanner paused; the result, or none when cancelled.
    static QCoro::Task<std::optional<CloseShiftResult>> ask(ShiftSummary summary, QWidget* parent);

    const CloseShiftForm& form() const { return m_form; }
    std::optional<CloseShiftResult> closeResult() const { return m_result; }
    SegmentedChoice* modeChoice() const { return m_mode; }
    LabeledField* amountField() const { return m_amount; }
    DenominationCounter* counter() const { return m_counter; }
    QPlainTextEdit* notesField() const { return m_notes; }
    // The coloured comparison box and its two lines.
    QFrame* comparisonBox() const { return m_comparison; }
    QLabel* comparisonCounts() const { return m_comparisonCounts; }
    QLabel* comparisonStatus() const { return m_comparisonStatus; }
    void setMode(CashEntryMode mode);

private:
    // Sizes the dialog to what it shows now; the stack and the column cache their old sizes.
    void refit();
    QWidget* buildSummary() const;
    void redrawComparison();
    bool accepts();

    CloseShiftForm m_form;
    std::optional<CloseShiftResult> m_result;
    SegmentedChoice* m_mode;
    QVBoxLayout* m_column;
    QStackedWidget* m_pages;
    LabeledField* m_amount;
    DenominationCounter* m_counter;
    QFrame* m_comparison;
    QLabel* m_comparisonCounts;
    QLabel* m_comparisonStatus;
    QPlainTextEdit* m_notes;
};

} // namespace zavod
