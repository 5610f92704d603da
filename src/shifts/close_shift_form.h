#pragma once

#include "shifts/cash_entry.h"
#include "shifts/shift_summary.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace zavod {

// What the close dialog hands back: the counted drawer cash and the trimmed notes, none when blank.
struct CloseShiftResult {
    qint64 countedCash = 0;
    std::optional<QString> notes;

    bool operator==(const CloseShiftResult&) const = default;
};

// One line of the close dialog's summary box; a divider has no texts.
struct CloseSummaryLine {
    QString labelKey;
    QString value;
    bool bold = false;
    bool divider = false;

    bool operator==(const CloseSummaryLine&) const = default;
};

// How the counted cash stands against the expected cash, with the colours it is shown in.
struct DrawerComparison {
    qint64 counted = 0;
    qint64 expected = 0;
    qint64 variance = 0; // counted − expected: below 0 the drawer is short
    QString background; // "#RRGGBB"
    QString foreground;
    QString statusKey;

    // "shifts.drawerBalanced", or the short/over text with the absolute variance.
    QString statusText() const;
    // "shifts.countedVsExpected" with both amounts.
    QString countsText() const;
};

// The rules of the close-shift dialog over the summary of the shift being closed: the drawer is
// counted (the start) or typed, compared live with the expected cash, and may not be negative.
class CloseShiftForm {
public:
    using Outcome = std::variant<CloseShiftResult, CashRefusal>;

    explicit CloseShiftForm(ShiftSummary summary);

    const ShiftSummary& summary() const { return m_summary; }
    CashEntry& cash() { return m_cash; }
    const CashEntry& cash() const { return m_cash; }

    // A text the user typed into the amount field; the comparison shows from then on.
    void editAmount(const QString& text);
    bool amountEdited() const { return m_amountEdited; }
    const QString& notes() const { return m_notes; }
    void setNotes(const QString& notes) { m_notes = notes; }

    QList<CloseSummaryLine> summaryLines() const;
    // The cash compared: the count, or the typed amount read leniently (0 when unreadable).
    qint64 countedCash() const;
    // None while the amount mode shows an untouched, empty field.
    std::optional<DrawerComparison> comparison() const;
    Outcome submit() const;

private:
    ShiftSummary m_summary;
    CashEntry m_cash{CashEntryMode::count};
    bool m_amountEdited = false;
    QString m_notes;
};

} // namespace zavod
