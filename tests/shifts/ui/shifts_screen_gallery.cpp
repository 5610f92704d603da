#include "core/ui/theme.h"
#include "shifts/ui/shift_details_dialog.h"
#include "shifts/ui/shifts_view.h"
#include "shifts_ui_fixture.h"

#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the shifts screen and the shift details dialog for a person to look at, written to
// /tmp/zavod_shifts_screen/. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/shifts/ui/shifts_screen_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_shifts_screen"_s;

class ShiftsScreenGallery : public test::ShiftsUiTest,
                            public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {
public:
    void SetUp() override
    {
        ShiftsUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(ThemeBrightness::light, language());
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    QString user() const { return QString::fromLatin1(std::get<1>(GetParam())); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + user() + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // 64 closed shifts of three people, short, balanced and over in turn, some with notes.
    void addHistory(const User& signedIn)
    {
        const QList<User> people{signedIn, mona, cara};
        const QList<qint64> differences{-300, 0, 250, -1275, 0, 1000};
        for (int i = 0; i < 64; ++i) {
            const std::optional<QString> notes = i % 5 == 0
                ? std::optional(language() == u"ar"_s
                        ? u"\u0646\u0642\u0635 \u0641\u064A \u0627\u0644\u0635\u0646\u062F\u0648\u0642"_s
                        : u"Counted twice, short by the float change"_s)
                : std::nullopt;
            insertShift(people[i % 3].id, 600 + 480 * i, ShiftStatus::closed, differences[i % 6], notes);
        }
    }

    void setFullName(const User& user, const QString& name)
    {
        User renamed = user;
        renamed.fullName = name;
        test::await(users().update(renamed));
    }
};

TEST_P(ShiftsScreenGallery, Screens)
{
    const bool arabic = language() == u"ar"_s;
    setFullName(mona, arabic ? u"\u0645\u0646\u0649 \u062D\u062F\u0627\u062F"_s : u"Mona Haddad"_s);
    setFullName(cara, arabic ? u"\u0643\u0627\u0631\u0627 \u0633\u0644\u064A\u0645"_s : u"Cara Salem"_s);
    const std::optional<User> signedIn = switchTo(user());
    ASSERT_TRUE(signedIn);
    addHistory(*signedIn);

    ShiftsView* view = showScreen();
    save(u"1_no_open_shift"_s);

    const Shift open = test::await(shifts.openShift(15000, signedIn->id));
    addSale(open.id, signedIn->id, 4250, u"cash"_s);
    addSale(open.id, signedIn->id, 12000, u"card"_s);
    addSale(open.id, signedIn->id, 3500, u"credit"_s);
    addSale(open.id, signedIn->id, 900, u"other"_s);
    // The sales were written behind the till's back: the event it would send.
    emitDataChange(DataDomain::sales, u"sale.create"_s);
    settle();
    save(u"2_open_shift"_s);

    // A tall window, so that the panel and a page of the history show together.
    ASSERT_TRUE(view->history());
    window()->resize(1280, 1400);
    test::drainEvents();
    save(u"3_history"_s);
    window()->resize(1280, 800);

    auto* openDetails = new ShiftDetailsDialog(&controller(), open, window());
    openDetails->setAttribute(Qt::WA_DeleteOnClose);
    openDetails->open();
    ASSERT_TRUE(test::waitFor([&] { return !openDetails->isLoading(); }));
    save(u"4_details_open"_s);
    openDetails->close();
    test::drainEvents();

    const Shift closed = controller().historyItems.value().value(2);
    ASSERT_EQ(closed.status, ShiftStatus::closed);
    auto* closedDetails = new ShiftDetailsDialog(&controller(), closed, window());
    closedDetails->setAttribute(Qt::WA_DeleteOnClose);
    closedDetails->open();
    ASSERT_TRUE(test::waitFor([&] { return !closedDetails->isLoading(); }));
    save(u"5_details_closed"_s);
    closedDetails->close();
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndUsers, ShiftsScreenGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values("mona", "cara")));

} // namespace
} // namespace zavod
