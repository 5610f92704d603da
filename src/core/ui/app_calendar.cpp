/*
 * Restyles Qt's month calendar: the constructor sets up its parts and paintCell draws each day
 * itself. Theme, locale and direction are read once for the header and arrows, while paintCell
 * asks for the theme and direction again on each call. There are two ways of marking: with a valid
 * m_rangeStart the cells show the range and ignore the selected date, otherwise the selected date
 * is marked. setHighlightRange switches between them and asks for a repaint, since the base class
 * knows nothing of the range.
 */
#include "core/ui/app_calendar.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>

namespace zavod {

using namespace Qt::StringLiterals;

QLocale calendarLocale()
{
    // The Emirates' Arabic locale writes ASCII digits, as every number on screen is written.
    if (AppTranslations::instance().currentLanguage() == u"ar"_s) {
        return QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

AppCalendar::AppCalendar(QDate first, QDate last, QWidget* parent)
    : QCalendarWidget(parent)
{
    const AppTheme& theme = activeTheme();
    const QLocale locale = calendarLocale();
    setLocale(locale);
    setFirstDayOfWeek(locale.firstDayOfWeek());
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setDateRange(first, last);
    setFont(theme.font(14));
    setMinimumSize(320, 280);
    QTextCharFormat header;
    header.setForeground(theme.scheme.onSurfaceVariant);
    header.setBackground(theme.scheme.surface);
    header.setFont(theme.font(12, QFont::DemiBold));
    setHeaderTextFormat(header);
    // Week-ends are not special in a shop's calendar.
    QTextCharFormat plain;
    plain.setForeground(theme.scheme.onSurfaceVariant);
    for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
        setWeekdayTextFormat(day, plain);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor arrows = theme.scheme.onSurfaceVariant;
    // Qt creates the arrow buttons itself and gives no accessor for them, so they are looked up by
    // object name; one that is not found is left alone. Their colour and direction are fixed here,
    // at construction.
    if (auto* previous = findChild<QToolButton*>(u"qt_calendar_prevmonth"_s)) {
        previous->setIcon(glyphIcon(IconGlyph::chevronLeft, arrows, rtl));
    }
    if (auto* next = findChild<QToolButton*>(u"qt_calendar_nextmonth"_s)) {
        next->setIcon(glyphIcon(IconGlyph::chevronRight, arrows, rtl));
    }
}

void AppCalendar::setHighlightRange(QDate start, QDate end)
{
    m_rangeStart = start;
    // A start without a valid end becomes a range of one day. With an end before the start no date
    // matches, and nothing is marked.
    m_rangeEnd = end.isValid() ? end : start;
    updateCells();
}

void AppCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    const AppTheme& theme = activeTheme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, theme.scheme.surface);
    const bool selectable = date >= minimumDate() && date <= maximumDate();
    const bool shownMonth = date.month() == monthShown() && date.year() == yearShown();
    // The mark is a circle fitted to the shorter side with 2 pixels free at each end: a cell of 46
    // by 36 gives a diameter of 32.
    const qreal side = qMin(rect.width(), rect.height()) - 4;
    QRectF mark(0, 0, side, side);
    mark.moveCenter(QRectF(rect).center());

    bool marked = false;
    if (m_rangeStart.isValid()) {
        if (date >= m_rangeStart && date <= m_rangeEnd) {
            QRectF band
                = QRectF(rect).adjusted(0, (rect.height() - side) / 2, 0, -(rect.height() - side) / 2);
            // The band starts and ends under the middle of its two end days, on the reading side.
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            if (date == m_rangeStart && m_rangeStart != m_rangeEnd) {
                (rtl ? band.setRight(mark.center().x()) : band.setLeft(mark.center().x()));
            }
            if (date == m_rangeEnd && m_rangeStart != m_rangeEnd) {
                (rtl ? band.setLeft(mark.center().x()) : band.setRight(mark.center().x()));
            }
            // A range of one day gets no band, only the circle drawn below.
            if (m_rangeStart != m_rangeEnd) {
                painter->fillRect(band, theme.scheme.primaryContainer);
            }
            marked = date == m_rangeStart || date == m_rangeEnd;
        }
    } else {
        marked = date == selectedDate();
    }
    QColor text = theme.scheme.onSurface;
    if (marked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.scheme.primary);
        painter->drawEllipse(mark);
        text = theme.scheme.onPrimary;
    } else if (m_rangeStart.isValid() && date > m_rangeStart && date < m_rangeEnd) {
        text = theme.scheme.onPrimaryContainer;
    } else if (date == QDate::currentDate()) {
        // The ring for today appears only on a day that is neither marked nor inside the range.
        // The inset of half a pixel keeps the 1 pixel pen within the circle's bounds.
        painter->setPen(QPen(theme.scheme.primary, 1.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // This comes last to override the colours chosen above. A selectable marked day of a
    // neighbouring month keeps its colour, which has to stand out on the filled circle.
    if (!selectable || (!shownMonth && !marked)) {
        text = withOpacity(theme.scheme.onSurface, theme.button.disabledTextOpacity);
    }
    painter->setPen(text);
    painter->setFont(theme.font(14, marked ? QFont::DemiBold : QFont::Normal));
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

} // namespace zavod
