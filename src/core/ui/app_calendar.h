#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QLocale>

namespace zavod {

// The locale calendars are shown in: Arabic month and day names with ASCII digits in Arabic,
// English otherwise.
QLocale calendarLocale();

// A month calendar in the program's look, language and direction. Days outside the allowed
// range and days of the neighbouring months are drawn muted; the selected day (or, when a
// range is set, the range) is marked in the primary colour.
class AppCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    AppCalendar(QDate first, QDate last, QWidget* parent = nullptr);

    // Marks start..end as one band instead of a single selected day; an invalid start clears it.
    void setHighlightRange(QDate start, QDate end);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    QDate m_rangeStart;
    QDate m_rangeEnd;
};

} // namespace zavod
