#include "core/ui/date_picker_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_calendar.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

DatePickerDialog::DatePickerDialog(
    QDate first, QDate initial, QDate last, const QString& helpText, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    if (!helpText.isEmpty()) {
        auto* heading = new QLabel(helpText);
        heading->setFont(theme.font(13, QFont::Medium));
        setStyleRole(heading, u"muted"_s);
        content()->addWidget(heading);
        content()->addSpacing(12);
    }
    m_calendar = new AppCalendar(first, last);
    m_calendar->setSelectedDate(initial);
    content()->addWidget(m_calendar);

    auto* cancel = new AppButton(trKey(u"core.action.cancel"_s), AppButtonVariant::text);
    cancel->setOnPressed([this] { reject(); });
    m_ok = new AppButton(trKey(u"core.action.ok"_s));
    m_ok->setOnPressed([this] { accept(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    content()->addSpacing(16);
    content()->addLayout(buttons);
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
    if (dialog) {
        if (result == QDialog::Accepted) {
            picked = picker->selectedDate().startOfDay();
        }
        dialog->deleteLater();
    }
    co_return picked;
}

} // namespace zavod
