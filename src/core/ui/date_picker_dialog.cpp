/*
 * Shows a calendar limited to a span of days and gives back the day chosen. `pickDate` converts
 * its times to local days, waits for the dialog, and reads the selection before scheduling the
 * deletion.
 */
#include "core/ui/date_picker_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_calendar.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

DatePickerDialog::DatePickerDialog(
    QDate first, QDate initial, QDate last, const QString& helpText, QWidget* parent)
    : AppDialog(parent)
{
    addHeading(helpText, 12);
    m_calendar = new AppCalendar(first, last);
    m_calendar->setSelectedDate(initial);
    content()->addWidget(m_calendar);

    m_ok = addButtons(
        trKey(u"core.action.cancel"_s), trKey(u"core.action.ok"_s), AppButtonVariant::primary, 16)
               .confirm;
    // Enter or a double click on a day accepts at once, without the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { accept(); });
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

QCoro::Task<std::optional<QDateTime>> pickDate(
    QWidget* parent, QDateTime first, QDateTime initial, QDateTime last, QString helpText)
{
    // A stored time is UTC: its calendar day is the day it falls on here.
    auto* picker = new DatePickerDialog(first.toLocalTime().date(), initial.toLocalTime().date(),
        last.toLocalTime().date(), helpText, parent);
    QPointer<QDialog> dialog = picker;
    const int result = co_await awaitDialog(dialog);
    std::optional<QDateTime> picked;
    // `picker` is a plain pointer to the same object, so it may be used only while the guarded
    // `dialog` is not null.
    if (dialog) {
        if (result == QDialog::Accepted) {
            picked = picker->selectedDate().startOfDay();
        }
        dialog->deleteLater();
    }
    co_return picked;
}

} // namespace zavod
