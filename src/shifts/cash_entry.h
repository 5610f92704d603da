#pragma once

#include "shifts/denomination_counter_state.h"

#include <QString>

#include <optional>

namespace zavod {

// How the cash of a drawer is entered: one typed amount, or counted note by note.
enum class CashEntryMode { amount, count };

// Why a cash dialog stays open: shown as an error notification titled `title()`.
struct CashRefusal {
    QString titleKey;
    QString messageKey; // a translation key; empty when `message` is the text itself
    QString message;

    QString title() const;
    QString text() const;

    bool operator==(const CashRefusal&) const = default;
};

// The cash part of the open and close dialogs: the mode, the typed amount and the last count
// the counter reported. Both inputs are kept while the other mode is shown.
class CashEntry {
public:
    explicit CashEntry(CashEntryMode mode)
        : m_mode(mode)
    {
    }

    CashEntryMode mode() const { return m_mode; }
    void setMode(CashEntryMode mode) { m_mode = mode; }

    const QString& amountText() const { return m_amountText; }
    void setAmountText(const QString& text) { m_amountText = text; }

    // The counter's last total and the counts behind it, which a counter shown again starts with.
    void setCounted(qint64 total, const DenominationCounterState::Counts& counts);
    qint64 countedTotal() const { return m_countedTotal; }
    const DenominationCounterState::Counts& counts() const { return m_counts; }

    // The typed amount read leniently: 0 when blank or unreadable.
    qint64 typedAmountOrZero() const;

private:
    CashEntryMode m_mode;
    QString m_amountText;
    qint64 m_countedTotal = 0;
    DenominationCounterState::Counts m_counts;
};

} // namespace zavod
