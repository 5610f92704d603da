/*
 * Lets the user build a span of days click by click. The state is the pair `m_start` and `m_end`,
 * where an invalid date means not picked yet; `pickDay` changes the pair and `render` then brings
 * the highlight, the summary and the apply button in line with it. `pickDateRange` runs the dialog
 * and reads the pair once it has been accepted.
 */
#include "core/ui/date_range_picker_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_calendar.h"
#include "core/ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

DateRangePickerDialog::DateRangePickerDialog(const DateRangeRequest& request, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    addHeading(request.helpText, 8);
    m_summary = new QLabel;
    m_summary->setFont(theme.font(16, QFont::DemiBold));
    content()->addWidget(m_summary);
    content()->addSpacing(12);

    m_calendar = new AppCalendar(request.first, request.last);
    content()->addWidget(m_calendar);

    m_ok = addButtons(
        trKey(u"core.action.cancel"_s), trKey(u"core.action.apply"_s), AppButtonVariant::primary, 16)
               .confirm;

    m_start = request.initial.start;
    m_end = request.initial.end;
    if (m_start.isValid()) {
        m_calendar->setSelectedDate(m_start);
    }
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangePickerDialog::pickDay);
    // Comes last because `render` uses the calendar, the summary and the button, and shows the
    // initial range.
    render();
}

void DateRangePickerDialog::pickDay(QDate day)
{
    // Clicking the 10th and then the 5th gives 5 to 10; a further click on the 20th starts a new
    // range with no end. Clicking the same day twice gives a range of one day.
    if (!m_start.isValid() || m_end.isValid()) {
        m_start = day;
        m_end = {};
    } else if (day < m_start) {
        m_end = m_start;
        m_start = day;
    } else {
        m_end = day;
    }
    render();
}

std::optional<DateRange> DateRangePickerDialog::range() const
{
    if (!m_start.isValid() || !m_end.isValid()) {
        return std::nullopt;
    }
    return DateRange{m_start, m_end};
}

void DateRangePickerDialog::render()
{
    m_calendar->setHighlightRange(m_start, m_end);
    // The form formatDate gives everywhere else in the program.
    const QString format = u"dd/MM/yyyy"_s;
    const QString from = m_start.isValid() ? m_start.toString(format) : QString();
    const QString to = m_end.isValid() ? m_end.toString(format) : u"…"_s;
    m_summary->setText(m_start.isValid() ? from + u" – "_s + to : QString());
    // The accepting handler is set only for a complete range; while an end is missing, an empty
    // function takes its place.
    m_ok->setOnPressed(range() ? std::function<void()>([this] { accept(); }) : std::function<void()>());
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* parent, DateRangeRequest request)
{
    auto* picker = new DateRangePickerDialog(request, parent);
    QPointer<QDialog> dialog = picker;
    const int result = co_await awaitDialog(dialog);
    std::optional<DateRange> picked;
    if (dialog) {
        if (result == QDialog::Accepted) {
            picked = picker->range();
        }
        dialog->deleteLater();
    }
    co_return picked;
}

} // namespace zavod
