#pragma once

#include "shifts/cash_entry.h"

#include <variant>

namespace zavod {

// The rules of the open-shift dialog: the float is typed (the start) or counted, and may be 0.
class OpeningCashForm {
public:
    using Outcome = std::variant<qint64, CashRefusal>; // the opening cash, or why not

    CashEntry& cash() { return m_cash; }
    const CashEntry& cash() const { return m_cash; }

    // The counted total in count mode; in amount mode 0 for a blank text, else the parsed amount.
    // Unreadable and negative amounts are refused.
    Outcome submit() const;

private:
    CashEntry m_cash{CashEntryMode::amount};
};

} // namespace zavod
