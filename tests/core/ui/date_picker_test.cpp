/*
 * Checks that the date picker opens on the right local day and answers with the start of the
 * chosen day, or with nothing when cancelled. `open` starts the `pick` coroutine with fixed bounds
 * in March 2026 and finds the dialog below the test window. The coroutine fills a `Picked` on the
 * test's stack once the dialog closes, so each test closes its dialog and drains events before
 * reading it.
 */
#include "core/ui/app_button.h"
#include "core/ui/app_calendar.h"
#include "core/ui/date_picker_dialog.h"
#include "support/ui/ui_fixture.h"

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// `value` is empty both before an answer and after a cancel; `done` tells the two apart.
struct Picked {
    bool done = false;
    std::optional<QDateTime> value;
};

QCoro::Task<> pick(QWidget* parent, QDateTime initial, Picked* out)
{
    out->value = co_await pickDate(parent, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), std::move(initial),
        QDateTime(QDate(2026, 3, 31), QTime(23, 0)), u"Expiry date"_s);
    out->done = true;
}

class PickDateTest : public test::WindowTest {
protected:
    DatePickerDialog* open(QDateTime initial, Picked* out)
    {
        pick(m_window.get(), std::move(initial), out);
        test::drainEvents();
        return m_window->findChild<DatePickerDialog*>();
    }
};

TEST_F(PickDateTest, StartsOnTheInitialDayAndAnswersLocalMidnightOfThePickedDay)
{
    Picked picked;
    DatePickerDialog* dialog = open(QDateTime(QDate(2026, 3, 7), QTime(15, 45)), &picked);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 3, 7));
    // The bounds were given as 1 March 09:00 and 31 March 23:00; the calendar keeps their days and
    // drops the hours.
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2026, 3, 31));
    // The day on which New York moves its clocks forward still starts at midnight.
    dialog->calendar()->setSelectedDate(QDate(2026, 3, 8));
    dialog->okButton()->click();
    test::drainEvents();
    ASSERT_TRUE(picked.done);
    ASSERT_TRUE(picked.value.has_value());
    EXPECT_EQ(*picked.value, QDateTime(QDate(2026, 3, 8), QTime(0, 0), Qt::LocalTime));
    // QDateTime's equality compares moments, so a UTC value for the same moment would pass the
    // line above; the time spec needs its own check.
    EXPECT_EQ(picked.value->timeSpec(), Qt::LocalTime);
}

TEST_F(PickDateTest, AStoredUtcTimeSelectsTheLocalDayItFallsOn)
{
    Picked picked;
    // A local evening: in New York its UTC day is already the next one.
    const QDateTime evening = QDateTime(QDate(2026, 3, 14), QTime(22, 30), Qt::LocalTime).toUTC();
    DatePickerDialog* dialog = open(evening, &picked);
    ASSERT_NE(dialog, nullptr);
    // With New York at UTC-4, 22:30 on 14 March is stored as 02:30 on 15 March, so taking the day
    // from the UTC value would select the 15th.
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 3, 14));
    dialog->okButton()->click();
    test::drainEvents();
    ASSERT_TRUE(picked.value.has_value());
    EXPECT_EQ(*picked.value, QDate(2026, 3, 14).startOfDay());
}

TEST_F(PickDateTest, CancellingAnswersNothing)
{
    Picked picked;
    DatePickerDialog* dialog = open(QDateTime(QDate(2026, 3, 7), QTime(12, 0)), &picked);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    test::drainEvents();
    ASSERT_TRUE(picked.done);
    EXPECT_FALSE(picked.value.has_value());
}

} // namespace
} // namespace zavod
