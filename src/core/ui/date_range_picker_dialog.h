#pragma once

#include "core/dialog_service.h"
#include "core/ui/app_dialog.h"

#include <QDate>

#include <optional>

class QLabel;

namespace zavod {

class AppButton;
class AppCalendar;

// A span of calendar days chosen on one calendar: the first click picks the start, the second
// the end (in either order); a third click starts over.
class DateRangePickerDialog : public AppDialog {
    Q_OBJECT
public:
    DateRangePickerDialog(const DateRangeRequest& request, QWidget* parent);

    AppCalendar* calendar() const { return m_calendar; }
    // The complete range, or nothing while only the start has been picked.
    std::optional<DateRange> range() const;
    AppButton* okButton() const { return m_ok; }

    // What a click on `day` does to the range being picked.
    void pickDay(QDate day);

private:
    void render();

    AppCalendar* m_calendar;
    QLabel* m_summary;
    AppButton* m_ok;
    QDate m_start;
    QDate m_end;
};

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* parent, DateRangeRequest request);

} // namespace zavod
