/*
 * Checks how add-on groups are validated, stored, linked to products and read back, against a test
 * database. A save takes a whole group with its add-ons, and the tests follow its traces: the
 * returned group, the rows, the audit entry and the change event. Reading comes in two views:
 * management sees inactive groups and add-ons, the till just what can be chosen. Tests that
 * compare events clear the recorded list first, so that their own setup does not count.
 */
#include "core/errors.h"
#include "core/money.h"
#include "variants_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::messageOf;

// A draft without an id asks for a new add-on; the id of an add-on already in the group keeps that
// one.
AddonDraft addonDraft(
    const QString& name, qint64 price = 0, bool active = true, std::optional<QString> id = std::nullopt)
{
    return {std::move(id), name, price, active};
}

// The limits default to 0 and 0, meaning no minimum and no upper limit.
AddonGroupInput groupInput(const QString& name, QList<AddonDraft> addons, int min = 0, int max = 0)
{
    AddonGroupInput input;
    input.name = name;
    input.minSelect = min;
    input.maxSelect = max;
    input.addons = std::move(addons);
    return input;
}

QStringList namesOf(const QList<Addon>& addons)
{
    QStringList out;
    for (const Addon& a : addons) {
        // Marks inactive add-ons, so that one comparison of lists covers names, order and state.
        out << a.name + (a.isActive ? QString() : u" (off)"_s);
    }
    return out;
}

QList<Addon> activeOf(const QList<Addon>& addons)
{
    QList<Addon> out;
    for (const Addon& a : addons) {
        if (a.isActive) {
            out << a;
        }
    }
    return out;
}

class AddonRepositoryTest : public test::VariantsTest {
protected:
    AddonGroup saveGroup(AddonGroupInput input) { return test::await(addons.saveGroup(std::move(input))); }
    // Gives the message of the validation error that the save is expected to raise.
    QString refusal(AddonGroupInput input)
    {
        return messageOf<ValidationException>([&] { saveGroup(std::move(input)); });
    }
    int groupRows() { return scalar(u"SELECT COUNT(*) FROM addon_groups"_s).toInt(); }
};

TEST_F(AddonRepositoryTest, GroupChecksNameTheFirstFaultAndTouchNothing)
{
    QList<AddonDraft> fiftyOne;
    for (int i = 0; i < 51; ++i) {
        fiftyOne << addonDraft(u"A"_s + QString::number(i));
    }
    const QList<AddonDraft> one{addonDraft(u"Cheese"_s)};
    // Each input is meant to break one rule, so its message shows which check caught it. A
    // negative limit shares the message of a minimum above the maximum. Names are compared trimmed
    // and without case, which makes " cheese " a repeat of "Cheese". The money limit itself is
    // already out of range. In the last case the inactive Egg does not count, leaving 2 add-ons
    // for a minimum of 3.
    const std::pair<AddonGroupInput, QString> cases[] = {
        {groupInput(u"  "_s, one), u"The add-on group needs a name."_s},
        {groupInput(u"Extras"_s, one, 2, 1), u"The minimum cannot be greater than the maximum."_s},
        {groupInput(u"Extras"_s, one, -1, 0), u"The minimum cannot be greater than the maximum."_s},
        {groupInput(u"Extras"_s, one, 0, -1), u"The minimum cannot be greater than the maximum."_s},
        {groupInput(u"Extras"_s, fiftyOne), u"An add-on group can have at most 50 add-ons."_s},
        {groupInput(u"Extras"_s, {addonDraft(u" "_s)}), u"Every add-on needs a name."_s},
        {groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s), addonDraft(u" cheese "_s)}),
            u"Add-on \"cheese\" is listed twice."_s},
        {groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s, -1)}),
            u"Add-on \"Cheese\" has a negative price."_s},
        {groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s, kMoneyLimit)}),
            u"The price of \"Cheese\" is outside the supported range of amounts"_s},
        {groupInput(u"Extras"_s, {addonDraft(QString(201, u'c'))}), u"Must be at most 200 characters"_s},
        {groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s, 0, false), addonDraft(u"Ham"_s, 0, false)}),
            u"Add at least one active add-on."_s},
        {groupInput(
             u"Extras"_s, {addonDraft(u"Cheese"_s), addonDraft(u"Ham"_s), addonDraft(u"Egg"_s, 0, false)}, 3),
            u"The group requires 3 choices but has only 2 active add-ons."_s},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(refusal(input), expected);
    }
    // Checked once after all cases: a single refused save that left a group or an audit entry
    // behind would show here.
    EXPECT_EQ(groupRows(), 0);
    EXPECT_TRUE(auditRows(u"addon_group.save"_s).isEmpty());
}

TEST_F(AddonRepositoryTest, NoUpperLimitPassesWithAnyMinimum)
{
    // The maximum of 0 means unlimited, so a minimum of 2 is not above it. Two active add-ons are
    // just enough for that minimum.
    const AddonGroup group
        = saveGroup(groupInput(u" Sauces "_s, {addonDraft(u"Ketchup"_s), addonDraft(u"Mayo"_s)}, 2, 0));
    EXPECT_EQ(group.name, u"Sauces"_s);
    EXPECT_EQ(group.minSelect, 2);
    EXPECT_EQ(group.maxSelect, 0);
    QList<AddonDraft> fifty;
    // Fifty is the largest size accepted; the test above refuses 51.
    for (int i = 0; i < 50; ++i) {
        fifty << addonDraft(u"A"_s + QString::number(i));
    }
    EXPECT_EQ(saveGroup(groupInput(u"Many"_s, fifty)).addons.size(), 50);
}

TEST_F(AddonRepositoryTest, ASaveWritesTheGroupItsAddonsTheAuditEntryAndTheEvent)
{
    events.clear();
    const AddonGroup group = saveGroup(groupInput(u"Extras"_s,
        {addonDraft(u" Cheese "_s, 150), addonDraft(u"Ham"_s, 200), addonDraft(u"Egg"_s, 90, false)}, 0, 2));
    // Add-ons come back in the order given, with names trimmed.
    EXPECT_EQ(namesOf(group.addons), (QStringList{u"Cheese"_s, u"Ham"_s, u"Egg (off)"_s}));
    EXPECT_EQ(group.addons[0].price, 150);
    EXPECT_EQ(group.addons[0].groupId, group.id);
    EXPECT_EQ(group.maxSelect, 2);
    EXPECT_TRUE(group.isActive);
    // The inactive add-on has a row and a position as well.
    EXPECT_EQ(rows(u"SELECT position FROM addons ORDER BY position"_s).size(), 3);

    const QList<AuditLogEntry> audit = auditRows(u"addon_group.save"_s);
    ASSERT_EQ(audit.size(), 1);
    // The count in the audit text covers active add-ons, so Egg is left out: 2, not 3.
    EXPECT_EQ(audit[0].details, u"Add-on group \"Extras\" saved (2 active add-on(s))"_s);
    EXPECT_EQ(audit[0].entity, u"addon_group"_s);
    EXPECT_EQ(audit[0].entityId, group.id);
    // One event for the whole group, not one per add-on.
    EXPECT_EQ(eventsOf(DataDomain::products),
        (QList<DataChangeEvent>{{DataDomain::products, u"addon_group.save"_s, group.id}}));
}

TEST_F(AddonRepositoryTest, GroupNamesClashWithoutRegardToCaseButAGroupMayRenameItself)
{
    const AddonGroup extras = saveGroup(groupInput(u"EXTRAS"_s, {addonDraft(u"Cheese"_s)}));
    EXPECT_EQ(refusal(groupInput(u"Extras"_s, {addonDraft(u"Ham"_s)})),
        u"An add-on group named \"Extras\" already exists."_s);
    EXPECT_EQ(groupRows(), 1);
    // The refused save added no audit entry; the one found belongs to the first group.
    EXPECT_EQ(auditRows(u"addon_group.save"_s).size(), 1);

    // The add-on's id is passed along so that the rename keeps it. Without the id, Cheese would be
    // a new add-on and the old one would be dropped.
    AddonGroupInput rename = groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s, 0, true, extras.addons[0].id)});
    // With its own id set, the group is not compared with itself; otherwise "Extras" would clash
    // with "EXTRAS".
    rename.id = extras.id;
    rename.isActive = false;
    const AddonGroup renamed = saveGroup(rename);
    EXPECT_EQ(renamed.id, extras.id);
    EXPECT_EQ(renamed.name, u"Extras"_s);
    EXPECT_FALSE(renamed.isActive);
    // An existing group is updated, so its creation time stays.
    EXPECT_EQ(renamed.createdAt, extras.createdAt);

    // An id that names no group makes one under that id.
    AddonGroupInput chosen = groupInput(u"Sauces"_s, {addonDraft(u"Mayo"_s)});
    chosen.id = u"group-sauces"_s;
    EXPECT_EQ(saveGroup(chosen).id, u"group-sauces"_s);
}

TEST_F(AddonRepositoryTest, ADroppedAddonStaysListedByTheGroupButNotForTheTill)
{
    const Product burger = addProduct(u"Burger"_s);
    const AddonGroup first
        = saveGroup(groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s), addonDraft(u"Ham"_s)}));
    // Linked before the change, so that the till's view of the same group can be compared
    // afterwards.
    test::await(addons.setGroupsForProduct(burger.id, {first.id}));

    // Ham left out, Cheese kept by id, Egg new; an id of another group's add-on makes a new row too.
    AddonGroupInput next = groupInput(u"Extras"_s,
        {addonDraft(u"Egg"_s, 50), addonDraft(u"Cheese"_s, 120, true, first.addons[0].id),
            addonDraft(u"Bacon"_s, 0, true, u"foreign"_s)});
    // The id makes this an update of the first group, and the list of drafts stands for its
    // complete new content.
    next.id = first.id;
    const AddonGroup second = saveGroup(next);
    // A dropped add-on keeps its old position, so only the active ones have an order to compare.
    EXPECT_EQ(namesOf(activeOf(second.addons)), (QStringList{u"Egg"_s, u"Cheese"_s, u"Bacon"_s}));
    // Three add-ons from the drafts plus Ham, which is switched off rather than deleted.
    EXPECT_EQ(second.addons.size(), 4);
    EXPECT_TRUE(namesOf(second.addons).contains(u"Ham (off)"_s));
    const QList<Addon> active = activeOf(second.addons);
    // The kept add-on has its old id but takes its new place and price.
    EXPECT_EQ(active[1].id, first.addons[0].id);
    EXPECT_EQ(active[1].price, 120);
    // An id that is not among the group's own add-ons is not used; Bacon gets a fresh one.
    EXPECT_NE(active[2].id, u"foreign"_s);

    const std::optional<AddonGroup> stored = test::await(addons.getGroup(first.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(namesOf(stored->addons), namesOf(second.addons));
    const QList<AddonGroup> forTill = test::await(addons.groupsForProduct(burger.id));
    ASSERT_EQ(forTill.size(), 1);
    EXPECT_EQ(namesOf(forTill[0].addons), (QStringList{u"Egg"_s, u"Cheese"_s, u"Bacon"_s}));
    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(test::await(addons.getGroup(u"missing"_s)));
}

TEST_F(AddonRepositoryTest, TheTillSeesOnlyActiveGroupsWithAnActiveAddon)
{
    const Product burger = addProduct(u"Burger"_s);
    const Product fries = addProduct(u"Fries"_s);
    const Product water = addProduct(u"Water"_s);
    const AddonGroup sauces = saveGroup(groupInput(u"Sauces"_s, {addonDraft(u"Mayo"_s)}));
    const AddonGroup extras = saveGroup(groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s)}));
    const AddonGroup sides = saveGroup(groupInput(u"Sides"_s, {addonDraft(u"Salad"_s)}));
    // The links are deliberately not in alphabetical order, so the results show that link order
    // counts.
    test::await(addons.setGroupsForProduct(burger.id, {sides.id, extras.id, sauces.id}));
    test::await(addons.setGroupsForProduct(fries.id, {extras.id}));

    // Every add-on of Extras switched off, by writing the rows directly (a save refuses that).
    rows(u"UPDATE addons SET is_active = 0 WHERE group_id = ?"_s, {extras.id});
    // Sides is now inactive itself, while Extras is active but has no active add-on. Either is
    // enough to hide a group from the till.
    test::await(addons.setGroupActive(sides.id, false));

    const QList<AddonGroup> forBurger = test::await(addons.groupsForProduct(burger.id));
    ASSERT_EQ(forBurger.size(), 1);
    EXPECT_EQ(forBurger[0].name, u"Sauces"_s);
    // Fries is linked to Extras alone and Water to nothing, so Burger is the one product that
    // still offers a choice.
    EXPECT_EQ(
        test::await(addons.productIdsWithAddons({burger.id, fries.id, water.id})), QSet<QString>{burger.id});
    // The links stay, inactive groups included.
    EXPECT_EQ(
        test::await(addons.groupIdsForProduct(burger.id)), (QStringList{sides.id, extras.id, sauces.id}));

    // Switching the group on again is enough, because its link was kept. It returns to its place
    // before Sauces.
    test::await(addons.setGroupActive(sides.id, true));
    const QList<AddonGroup> again = test::await(addons.groupsForProduct(burger.id));
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].name, u"Sides"_s);
    EXPECT_EQ(again[1].name, u"Sauces"_s);
}

TEST_F(AddonRepositoryTest, SwitchingAGroupWritesItsAuditEntryAndEventAndAMissingOneIsNotFound)
{
    const AddonGroup group = saveGroup(groupInput(u"Extras"_s, {addonDraft(u"Cheese"_s)}));
    events.clear();
    test::await(addons.setGroupActive(group.id, false));
    test::await(addons.setGroupActive(group.id, true));
    // The two directions have audit actions of their own but share one event name, so listeners
    // get two equal events.
    ASSERT_EQ(auditRows(u"addon_group.deactivate"_s).size(), 1);
    EXPECT_EQ(auditRows(u"addon_group.deactivate"_s)[0].details, u"Add-on group deactivated"_s);
    EXPECT_EQ(auditRows(u"addon_group.reactivate"_s)[0].details, u"Add-on group reactivated"_s);
    EXPECT_EQ(eventsOf(DataDomain::products),
        (QList<DataChangeEvent>{{DataDomain::products, u"addon_group.active"_s, group.id},
            {DataDomain::products, u"addon_group.active"_s, group.id}}));

    events.clear();
    const int audits = auditCount();
    EXPECT_EQ(messageOf<NotFoundException>([&] { test::await(addons.setGroupActive(u"gone"_s, false)); }),
        u"Record gone not found in addon_groups"_s);
    // A missing group is refused without leaving an audit entry or an event.
    EXPECT_EQ(auditCount(), audits);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(AddonRepositoryTest, LinksKeepTheFirstPlaceOfEachGroupAndAnEmptyListRemovesThem)
{
    const Product burger = addProduct(u"Burger"_s);
    const AddonGroup a = saveGroup(groupInput(u"A"_s, {addonDraft(u"x"_s)}));
    const AddonGroup b = saveGroup(groupInput(u"B"_s, {addonDraft(u"y"_s)}));
    events.clear();
    const int audits = auditCount();
    // The repeated group keeps its first place, and positions run without a gap: A at 0, B at 1.
    test::await(addons.setGroupsForProduct(burger.id, {a.id, b.id, a.id}));
    const ValueRows links = rows(
        u"SELECT group_id, position FROM product_addon_groups WHERE product_id = ? ORDER BY position"_s,
        {burger.id});
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].value(u"group_id"_s).toString(), a.id);
    EXPECT_EQ(links[0].value(u"position"_s).toInt(), 0);
    EXPECT_EQ(links[1].value(u"group_id"_s).toString(), b.id);
    EXPECT_EQ(links[1].value(u"position"_s).toInt(), 1);
    // Linking writes no audit entry of its own, but it does raise one event, which carries the
    // product's id.
    EXPECT_EQ(auditCount(), audits);
    EXPECT_EQ(eventsOf(DataDomain::products),
        (QList<DataChangeEvent>{{DataDomain::products, u"product.addons"_s, burger.id}}));

    // Each call replaces the whole list, so a new order needs all the ids and an empty list clears
    // the links.
    test::await(addons.setGroupsForProduct(burger.id, {b.id, a.id}));
    EXPECT_EQ(test::await(addons.groupIdsForProduct(burger.id)), (QStringList{b.id, a.id}));
    test::await(addons.setGroupsForProduct(burger.id, {}));
    EXPECT_TRUE(test::await(addons.groupIdsForProduct(burger.id)).isEmpty());
}

TEST_F(AddonRepositoryTest, EmptyListsRunNoQuery)
{
    // Counts the statements run on the connection. An empty id list must return before any SQL is
    // run.
    EXPECT_EQ(statementsRunBy(
                  [](Connection& c) { EXPECT_TRUE(AddonRepository::productIdsWithAddons(c, {}).isEmpty()); }),
        0);
    EXPECT_EQ(statementsRunBy(
                  [](Connection& c) { EXPECT_TRUE(AddonRepository::addonsByGroup(c, {}, true).isEmpty()); }),
        0);
    // The counter itself counts.
    EXPECT_EQ(statementsRunBy([](Connection& c) { AddonRepository::addonsByGroup(c, {u"g"_s}); }), 1);
}

TEST_F(AddonRepositoryTest, PagesAreOrderedByNameAndSearchTakesPercentAndUnderscoreLiterally)
{
    // The names are picked to expose wildcards: an unescaped "_" would match every name here, and
    // "a_b" would also find "axb".
    const AddonGroup half = saveGroup(groupInput(u"50% off"_s, {addonDraft(u"x"_s)}));
    const AddonGroup under
        = saveGroup(groupInput(u"a_b"_s, {addonDraft(u"x"_s), addonDraft(u"z"_s, 0, false)}));
    saveGroup(groupInput(u"axb"_s, {addonDraft(u"x"_s)}));
    saveGroup(groupInput(u"500 off"_s, {addonDraft(u"x"_s)}));
    const AddonGroup off = saveGroup(groupInput(u"Zed"_s, {addonDraft(u"x"_s)}));
    test::await(addons.setGroupActive(off.id, false));

    const auto names = [](const PagedResult<AddonGroup>& page) {
        QStringList out;
        for (const AddonGroup& g : page.items) {
            out << g.name;
        }
        return out;
    };
    EXPECT_EQ(names(test::await(addons.pageGroups(50, 1, false, u"%"_s))), QStringList{half.name});
    // The search text is trimmed, and a search of blanks alone, as in the next check, filters
    // nothing.
    EXPECT_EQ(names(test::await(addons.pageGroups(50, 1, false, u" _ "_s))), QStringList{under.name});
    EXPECT_EQ(names(test::await(addons.pageGroups(50, 1, false, u"  "_s))),
        (QStringList{u"50% off"_s, u"500 off"_s, u"a_b"_s, u"axb"_s}));
    // Two per page, third page, inactive groups included: of 5 groups the first two pages hold 4,
    // which leaves Zed. The total counts all matches, not the page.
    const PagedResult<AddonGroup> all = test::await(addons.pageGroups(2, 3, true));
    EXPECT_EQ(all.total, 5);
    EXPECT_EQ(all.page, 3);
    EXPECT_EQ(names(all), QStringList{u"Zed"_s});
    // Each group of a page carries all its add-ons.
    const PagedResult<AddonGroup> b = test::await(addons.pageGroups(50, 1, false, u"A_B"_s));
    ASSERT_EQ(b.items.size(), 1);
    EXPECT_EQ(namesOf(b.items[0].addons), (QStringList{u"x"_s, u"z (off)"_s}));
    // With true, the inactive add-on "z" is left out and one remains, unlike in the page above.
    EXPECT_EQ(test::await(addons.addonsByGroup({under.id}, true)).value(under.id).size(), 1);
}

} // namespace
} // namespace zavod
