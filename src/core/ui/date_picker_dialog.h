#pragma once

#include "core/ui/app_dialog.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace zavod {

class AppButton;
class AppCalendar;

// One calendar day chosen between two days, with an optional help text as heading.
class DatePickerDialog : public AppDialog {
    Q_OBJECT
public:
    DatePickerDialog(QDate first, QDate initial, QDate last, const QString& helpText, QWidget* parent);

    AppCalendar* calendar() const { return m_calendar; }
    QDate selectedDate() const;
    AppButton* okButton() const { return m_ok; }

private:
    AppCalendar* m_calendar;
    AppButton* m_ok;
};

// Lets the user choose a day between `first` and `last`, starting on `initial`'s day; each
// time counts as the local calendar day it falls on. The chosen day's local midnight, or nothing when
// cancelled.
QCoro::Task<std::optional<QDateTime>> pickDate(
    QWidget* parent, QDateTime first, QDateTime initial, QDateTime last, QString helpText = {});

} // namespace zavod
