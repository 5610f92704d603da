/*
 * Renders the cash dialogs and the shift reports to PNG files, once in English and once in Arabic.
 * The dialog tests open a dialog through `ask`, fill it in, save the window with the dialog over
 * it, then reject the dialog and await the pending result. The report test needs no window: it
 * builds report inputs by hand and rasterizes their lines for both paper widths. Apart from failed
 * waits and failed saves nothing is asserted, so the pictures have to be judged by eye.
 */
#include "core/money.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "printing/raster_text_lines.h"
#include "shift_dialogs_fixture.h"
#include "shifts/shift_report.h"
#include "shifts/ui/close_shift_dialog.h"
#include "shifts/ui/denomination_counter.h"
#include "shifts/ui/opening_cash_dialog.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

// Pictures of the cash dialogs and of the X and Z report bitmaps for a person to look at, written
// to /tmp/zavod_shifts/. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/shifts/ui/shifts_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_shifts"_s;

class ShiftsGallery : public test::ShiftDialogsTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        // The base goes first because it resets the money settings; run later, it would wipe out
        // the Arabic currency set below.
        ShiftDialogsTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(ThemeBrightness::light, language());
        if (isArabic()) {
            // A symbol in Arabic script after the number: the case where a sign could drift.
            setCurrentMoneySettings({u"\u062C.\u0645"_s, 2, true});
        }
    }

    QString language() const { return QString::fromLatin1(GetParam()); }
    bool isArabic() const { return language() == u"ar"_s; }

    void save(const QString& name)
    {
        // Pending layout and paint events have to run before the grab, or the picture could show
        // the state before the last input.
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    static void type(QLineEdit* field, const QString& text)
    {
        // Unlike a checked helper this one does not test for null, so callers must pass a field
        // that exists.
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    void saveReport(const QString& name, const ShiftReportInput& input, ReportPaper paper)
    {
        const QString store = isArabic()
            ? u"\u0645\u0642\u0647\u0649 \u0627\u0644\u0632\u0627\u0648\u064A\u0629"_s
            : u"My Caf\u00E9"_s;
        // A fixed print time keeps the clock out of the pictures, so two runs can be compared.
        const QDateTime printed(QDate(2026, 3, 14), QTime(18, 5), Qt::UTC);
        const QImage picture = rasterizeTextLines(
            ShiftReport::linesOf(store, input, printed, isArabic()), ShiftReport::dotsOf(paper), isArabic());
        // Paper and language are both part of the name; without them the six calls per language
        // would overwrite each other.
        const QString path = kFolder + u'/' + name + (paper == ReportPaper::mm58 ? u"_58_"_s : u"_80_"_s)
            + language() + u".png"_s;
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }
};

TEST_P(ShiftsGallery, OpeningDialog)
{
    auto asked = OpeningCashDialog::ask(window());
    OpeningCashDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<OpeningCashDialog>()) != nullptr; }));
    type(dialog->amountField()->lineEdit(), u"150.00"_s);
    save(u"opening_amount"_s);
    dialog->modeChoice()->segment(1)->click();
    // Counts 2 x 50.00 + 4 x 10.00 + 12 x 0.25 = 143.00.
    type(dialog->counter()->countField(5000), u"2"_s);
    type(dialog->counter()->countField(1000), u"4"_s);
    type(dialog->counter()->countField(25), u"12"_s);
    save(u"opening_count"_s);
    // The pending result is awaited after the reject so that the dialog's work has ended before
    // TearDown removes the window and services.
    dialog->reject();
    test::await(std::move(asked));
}

TEST_P(ShiftsGallery, CloseDialog)
{
    // Tall enough for the whole form, comparison and notes included.
    window()->resize(1280, 1200);
    auto asked = CloseShiftDialog::ask(daySummary(), window());
    CloseShiftDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<CloseShiftDialog>()) != nullptr; }));
    // Counts 3 x 100.00 + 4 x 20.00 + 5 x 1.00 = 385.00, which is 0.75 short of the expected
    // 385.75.
    type(dialog->counter()->countField(10000), u"3"_s);
    type(dialog->counter()->countField(2000), u"4"_s);
    type(dialog->counter()->countField(100), u"5"_s);
    dialog->notesField()->setPlainText(isArabic()
            ? u"\u062A\u0645 \u0627\u0644\u0639\u062F \u0645\u0631\u062A\u064A\u0646"_s
            : u"Counted twice, one note torn"_s);
    save(u"close_count_short"_s);
    dialog->modeChoice()->segment(1)->click();
    // Exactly the expected cash, for the balanced look. The notes typed earlier stay in the
    // picture.
    type(dialog->amountField()->lineEdit(), u"385.75"_s);
    save(u"close_amount_balanced"_s);
    dialog->reject();
    test::await(std::move(asked));
}

TEST_P(ShiftsGallery, ReportBitmaps)
{
    // The X report input: a shift left open, without closing figures.
    ShiftReportInput x;
    x.cashierName = isArabic() ? u"\u0633\u0627\u0631\u0629 \u0623\u062D\u0645\u062F"_s : u"Sara Ahmed"_s;
    x.shift.id = u"3f9c2a71-5b2e-4d0a-9c1e-7a3b2c1d0e9f"_s;
    x.shift.openedAt = QDateTime(QDate(2026, 3, 14), QTime(6, 0), Qt::UTC);
    x.shift.openingCash = 10000;
    x.summary = daySummary();
    // A third payment method, so the report has to lay out more than cash and card.
    x.summary.paymentsByMethod.append({u"voucher"_s, 1500});
    // The Z report starts as a copy, so both reports show the same day and differ only in the
    // closing part.
    ShiftReportInput z = x;
    z.isFinal = true;
    z.shift.status = ShiftStatus::closed;
    z.shift.closedAt = QDateTime(QDate(2026, 3, 14), QTime(17, 55), Qt::UTC);
    z.shift.expectedCash = 38575;
    z.shift.closingCash = 38275;
    // Counted minus expected: 38275 - 38575 = -300. The fields are filled by hand, so all three
    // must be kept in step.
    z.shift.cashDifference = -300;
    z.shift.closingNotes = isArabic() ? u"\u0648\u0631\u0642\u0629 \u0645\u0645\u0632\u0642\u0629"_s
                                      : u"One torn note set aside"_s;
    // The same close with too much cash: 38825 - 38575 = 250. Its notes are removed to show a Z
    // report without them.
    ShiftReportInput over = z;
    over.shift.closingCash = 38825;
    over.shift.cashDifference = 250;
    over.shift.closingNotes.reset();
    for (const ReportPaper paper : {ReportPaper::mm58, ReportPaper::mm80}) {
        saveReport(u"report_x"_s, x, paper);
        saveReport(u"report_z_short"_s, z, paper);
        saveReport(u"report_z_over"_s, over, paper);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShiftsGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
