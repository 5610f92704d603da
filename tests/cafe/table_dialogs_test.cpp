/*
 * Drives the state behind the table form and the quick-add form without any widgets. Both hold
 * their fields as text, validate them into FieldErrors keyed by field, and submit through the
 * screen's controller, which writes to the database and raises notifications. The tests then read
 * the stored rows back, so trimming, default positions and refusals are checked by their lasting
 * effect as well as by the result of submit.
 */
#include "cafe/table_form_state.h"
#include "tables_screen_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

class TableDialogsTest : public test::TablesScreenTest {
protected:
    // Finds the id by exact name, then reads the table through the repository, active or not. An
    // unknown name gives a default-constructed table, so the caller's expectations report the miss
    // instead of the lookup failing.
    CafeTable stored(const QString& name)
    {
        const ValueRows found = rows(u"SELECT id FROM cafe_tables WHERE name = ?"_s, {name});
        if (found.isEmpty()) {
            return {};
        }
        return await(tables.getById(found.value(0).value(u"id"_s).toString())).value_or(CafeTable{});
    }
};

TEST_F(TableDialogsTest, TheTableFormChecksNameAndSeatsBeforeItSaves)
{
    struct Case {
        const char* what;
        QString name;
        QString seats;
        // No value means that the field must have no error, so each case also checks that the
        // other field is not blamed.
        std::optional<QString> nameError;
        std::optional<QString> seatsError;
    };
    const QString seatsRange = u"Seats must be between 0 and 99."_s;
    // Both ends of the seats range are accepted and 100 is the first value refused. Empty seats
    // get the range message too, while spaces around 99 are ignored.
    const QList<Case> cases{
        {"blank name", u"   "_s, u"4"_s, u"Enter a table name."_s, std::nullopt},
        {"100 seats", u"T1"_s, u"100"_s, std::nullopt, seatsRange},
        {"no seats", u"T1"_s, QString(), std::nullopt, seatsRange},
        {"0 seats", u"T1"_s, u"0"_s, std::nullopt, std::nullopt},
        {"99 seats, padded", u"T1"_s, u" 99 "_s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableFormState form;
        form.name = c.name;
        form.seats = c.seats;
        const FieldErrors errors = form.validate();
        EXPECT_EQ(errors.error(TableFormState::kName), c.nameError);
        EXPECT_EQ(errors.error(TableFormState::kSeats), c.seatsError);
    }

    const TableFormState fresh;
    EXPECT_EQ(fresh.title(), u"Add table"_s);
    EXPECT_EQ(fresh.seats, u"4"_s);
    EXPECT_TRUE(fresh.position.isEmpty());
}

TEST_F(TableDialogsTest, ASaveStoresTrimmedValuesAndAnEmptyPositionPlacesANewTableAfterTheFloor)
{
    // Positions 3 and 10 separate two rules: counting tables puts the next one at 2 + 1 = 3, while
    // going past the highest position would give 11.
    addTable(u"A"_s, std::nullopt, 4, 3);
    addTable(u"B"_s, std::nullopt, 4, 10);
    openAndLoad();

    TableFormState form;
    form.name = u"  Terrace 1 "_s;
    form.area = u" Terrace "_s;
    form.seats = u"0"_s;
    ASSERT_TRUE(await(form.submit(controller())));
    // The lookup uses the trimmed name, so finding the row already shows that the spaces were not
    // stored.
    CafeTable created = stored(u"Terrace 1"_s);
    EXPECT_EQ(created.position, 3); // two tables on the floor, whatever their positions
    EXPECT_EQ(created.area, u"Terrace"_s);
    EXPECT_EQ(created.seats, 0);
    EXPECT_TRUE(created.isActive);
    settle();

    // Editing: the texts start from the table; an empty position keeps it, an empty area clears it.
    TableFormState edit(created);
    EXPECT_EQ(edit.title(), u"Edit table"_s);
    EXPECT_EQ((QStringList{edit.name, edit.area, edit.seats, edit.position}),
        (QStringList{u"Terrace 1"_s, u"Terrace"_s, u"0"_s, u"3"_s}));
    edit.area = u"  "_s;
    // Three tables are now on the floor, so placing this one afresh by the count would give 4. The
    // 3 expected below shows that the old position was kept.
    edit.position = QString();
    edit.seats = u"6"_s;
    ASSERT_TRUE(await(edit.submit(controller())));
    created = stored(u"Terrace 1"_s);
    EXPECT_EQ(created.position, 3);
    EXPECT_EQ(created.area, std::nullopt);
    EXPECT_EQ(created.seats, 6);

    TableFormState placed;
    placed.name = u"C"_s;
    placed.position = u"7"_s;
    ASSERT_TRUE(await(placed.submit(controller())));
    EXPECT_EQ(stored(u"C"_s).position, 7);
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(TableDialogsTest, ATakenNameIsToldUnderTheScreenTitleAndTheSaveReportsFailure)
{
    addTable(u"T1"_s);
    openAndLoad();
    TableFormState form;
    // Differs from the stored T1 only in case, so the check for a taken name must ignore case. The
    // message quotes the name as typed.
    form.name = u"t1"_s;
    EXPECT_FALSE(await(form.submit(controller())));
    EXPECT_EQ(shown(NotificationKind::error), QStringList{u"Tables|A table named \"t1\" already exists."_s});
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM cafe_tables"_s).value(0).value(u"n"_s), 1);
}

TEST_F(TableDialogsTest, TheQuickAddChecksItsRangesAndTellsHowManyTablesItAdded)
{
    struct Case {
        const char* what;
        QString start;
        QString count;
        QString seats;
        QString field; // the field refused, or empty
        QString message;
    };
    // Limits are tried on both sides: start 9999 passes and 10000 fails, count 100 passes and 101
    // fails. "+5" would be in range as a number but is refused for its sign.
    const QList<Case> cases{
        {"start 9999", u"9999"_s, u"1"_s, u"4"_s, QString(), QString()},
        {"start 10000", u"10000"_s, u"1"_s, u"4"_s, QuickAddTablesState::kStart,
            u"Enter a whole number from 0 to 9999."_s},
        {"count 0", u"1"_s, u"0"_s, u"4"_s, QuickAddTablesState::kCount,
            u"Enter a whole number from 1 to 100."_s},
        {"count 101", u"1"_s, u"101"_s, u"4"_s, QuickAddTablesState::kCount,
            u"Enter a whole number from 1 to 100."_s},
        {"seats 100", u"1"_s, u"5"_s, u"100"_s, QuickAddTablesState::kSeats,
            u"Enter a whole number from 0 to 99."_s},
        {"seats 0", u"0"_s, u"100"_s, u"0"_s, QString(), QString()},
        {"not a number", u"1"_s, u"+5"_s, u"4"_s, QuickAddTablesState::kCount,
            u"Enter a whole number from 1 to 100."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuickAddTablesState form;
        form.start = c.start;
        form.count = c.count;
        form.seats = c.seats;
        const FieldErrors errors = form.validate();
        // An accepted form has an empty first invalid field, which is why the cases use an empty
        // string for it.
        EXPECT_EQ(errors.firstInvalid(), c.field);
        if (!c.field.isEmpty()) {
            EXPECT_EQ(errors.error(c.field), c.message);
        }
    }
    const QuickAddTablesState fresh;
    EXPECT_EQ((QStringList{fresh.prefix, fresh.start, fresh.count, fresh.area, fresh.seats}),
        (QStringList{u"T"_s, u"1"_s, u"10"_s, QString(), u"4"_s}));
}

TEST_F(TableDialogsTest, AQuickAddWhoseNamesAllExistAddsNoneAndSaysSo)
{
    openAndLoad();
    QuickAddTablesState form;
    // With the default prefix T and start 1, a count of 3 names T1, T2 and T3.
    form.count = u"3"_s;
    form.area = u" Patio "_s;
    EXPECT_EQ(await(form.submit(controller())), 3);
    EXPECT_EQ(stored(u"T2"_s).area, u"Patio"_s);
    // Submitting the same state again meets the three names just created. Adding none counts as a
    // success with 0 tables, not as an error.
    EXPECT_EQ(await(form.submit(controller())), 0);
    EXPECT_EQ(shown(NotificationKind::success),
        (QStringList{u"Tables|3 tables added."_s, u"Tables|0 tables added."_s}));
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM cafe_tables"_s).value(0).value(u"n"_s), 3);
}

} // namespace
} // namespace zavod
