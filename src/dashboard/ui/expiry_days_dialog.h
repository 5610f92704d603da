#pragma once

#include "core/ui/form_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class LabeledField;

// Asks for a warning window of 1 to 365 days, starting from the current one. Only ASCII digits
// can be typed; Enter submits. Accepted with the days when they pass, else it stays open with
// the message under the field.
class ExpiryDaysDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 320;

    ExpiryDaysDialog(int currentDays, QWidget* parent);

    LabeledField* daysField() const { return m_days; }
    // The days it was accepted with; none before that.
    std::optional<int> chosenDays() const { return m_result; }

    // Opens the dialog over `parent` with the scanner paused, and gives the days chosen, or none
    // when it was dismissed.
    static QCoro::Task<std::optional<int>> ask(int currentDays, QPointer<QWidget> parent);

protected:
    FieldErrors validate() override;

private:
    LabeledField* m_days;
    std::optional<int> m_result;
};

} // namespace zavod
