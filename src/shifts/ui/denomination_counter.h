#pragma once

#include "shifts/denomination_counter_state.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace zavod {

class AppButton;

// Counts a drawer note by note: one count field per denomination of the current currency, the
// amount of each row and the counted total. The owner hears the total after every change.
class DenominationCounter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListMaxHeight = 280;

    DenominationCounter(DenominationCounterState::TotalChanged onTotal,
        const DenominationCounterState::Counts& initialCounts = {}, QWidget* parent = nullptr);

    const DenominationCounterState& state() const { return m_state; }
    // The count field of the denomination, or null when it is not listed.
    QLineEdit* countField(qint64 denomination) const;
    AppButton* resetButton() const { return m_reset; }
    QString totalText() const;

private:
    void redraw();

    DenominationCounterState::TotalChanged m_onTotal;
    DenominationCounterState m_state;
    QList<QLineEdit*> m_fields;
    QList<QLabel*> m_amounts;
    QLabel* m_total = nullptr;
    AppButton* m_reset = nullptr;
};

} // namespace zavod
