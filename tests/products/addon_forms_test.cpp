/*
 * Checks the state behind the add-on group form, the texts that summarise a group, and the list of
 * groups linked to a product. Form tests fill in rows by key, then save through the controller's
 * actions into a test database, so they can compare the error shown, the saved group and the rows
 * stored. A form separates problems by place: field errors belong to a name or line, while rule,
 * price-reading and repository errors go to the banner. The link tests work on values in memory.
 */
#include "core/money.h"
#include "core/translations.h"
#include "products/addon_group_form_state.h"
#include "products/addon_repository.h"
#include "products/addon_rule.h"
#include "products/addon_summary.h"
#include "products/product_addon_links.h"
#include "products/products_controller.h"
#include "products_screen_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The id follows from the name, so two add-ons of the same name also share an id. The group id is
// fixed and does not match the group they are put in.
Addon addon(const QString& name, qint64 price = 0, bool active = true)
{
    return Addon{u"id-"_s + name, u"g"_s, name, price, active};
}

// The id serves as the name too. A maximum of 0 stands for no upper limit.
AddonGroup groupOf(
    const QString& id, QList<Addon> addons, int minSelect = 0, int maxSelect = 0, bool active = true)
{
    AddonGroup group;
    group.id = id;
    group.name = id;
    group.minSelect = minSelect;
    group.maxSelect = maxSelect;
    group.isActive = active;
    group.addons = std::move(addons);
    return group;
}

class AddonFormsTest : public test::ProductsScreenTest {
public:
    void SetUp() override
    {
        // The base fixture must be set up before the owner can sign in.
        ProductsScreenTest::SetUp();
        signInAsOwner();
    }

    void TearDown() override
    {
        // The form holds actions taken from the controller, so it goes before the base fixture is
        // torn down. The language is shared by the whole process and is put back for the next
        // test.
        m_form.reset();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        ProductsScreenTest::TearDown();
    }

    // Opening another form destroys the one before, so a reference from an earlier call must not
    // be used after this.
    AddonGroupFormState& openForm(std::optional<AddonGroup> group = std::nullopt)
    {
        m_form = std::make_unique<AddonGroupFormState>(
            controller().addonGroups().addonGroupFormActions(), std::move(group));
        return *m_form;
    }

    // The only line of a new form, named and priced.
    void fillFirstRow(const QString& name, const QString& price)
    {
        // Rows are addressed by key, not by index, so the key has to be read from the form first.
        const int key = m_form->rows.value().first().key;
        m_form->setRowName(key, name);
        m_form->setRowPrice(key, price);
    }

    // Waits until the asynchronous save has ended; false means the reason is in the form's field
    // errors or its banner.
    bool save() { return test::await(m_form->save()); }

private:
    std::unique_ptr<AddonGroupFormState> m_form;
};

TEST_F(AddonFormsTest, StoredLimitsOpenInTheirModeAndKeepTheNumbersAcrossModes)
{
    AddonGroupFormState& form = openForm(groupOf(u"Sauces"_s, {addon(u"Chili"_s)}, 2, 0));
    EXPECT_EQ(form.mode.value(), AddonRuleMode::atLeast);
    EXPECT_EQ(form.minText.value(), u"2"_s);
    // The stored maximum is 0, but the field opens with the minimum, 2. Switching to "between"
    // therefore gives the usable range 2 to 2 instead of 2 to 0.
    EXPECT_EQ(form.maxText.value(), u"2"_s);

    form.setMode(AddonRuleMode::between);
    EXPECT_EQ(form.ruleFromFields(), (AddonChoiceRule{AddonRuleMode::between, 2, 2}));
    const AddonRuleBadge badge = form.ruleBadge();
    EXPECT_FALSE(badge.isError);
    EXPECT_EQ(badge.text, addonRuleSummary(2, 2));

    // A new group starts as "any" with the numbers 1 and 2 and one empty line.
    AddonGroupFormState& fresh = openForm();
    EXPECT_EQ(fresh.mode.value(), AddonRuleMode::any);
    EXPECT_EQ(fresh.minText.value(), u"1"_s);
    EXPECT_EQ(fresh.maxText.value(), u"2"_s);
    ASSERT_EQ(fresh.rows.value().size(), 1);
    EXPECT_EQ(fresh.rows.value().first(), (AddonFormRow{1, std::nullopt, {}, {}, true}));
}

TEST_F(AddonFormsTest, ARuleThatCannotBeSavedShowsInTheBadgeAndStopsTheSave)
{
    AddonGroupFormState& form = openForm();
    form.name = u"Extras"_s;
    fillFirstRow(u"Ice"_s, QString());
    form.setMode(AddonRuleMode::upTo);
    // "Up to" with a limit of 1 is refused. The badge shows this at once, while the banner waits
    // for a save.
    form.setMaxText(u"1"_s);
    const QString upTo = trKey(u"products.addonForm.error.upTo"_s);
    EXPECT_EQ(form.ruleBadge().text, upTo);
    EXPECT_TRUE(form.ruleBadge().isError);

    EXPECT_FALSE(save());
    EXPECT_EQ(form.errorText.value(), upTo);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM addon_groups"_s).toInt(), 0);
    // Changing a rule number clears the banner.
    form.setMaxText(u"3"_s);
    EXPECT_EQ(form.errorText.value(), std::nullopt);
}

TEST_F(AddonFormsTest, RuleNumbersReadDigitsOfAnyScriptAndZeroForUnreadableText)
{
    const struct {
        // The first and third digits come from two different Arabic digit sets. Blanks around a
        // number are dropped, but "2x" counts as unreadable and gives 0, not 2.
        QString text;
        int number;
    } cases[] = {{u"\u0663"_s, 3}, {u" 12 "_s, 12}, {u"\u06F4"_s, 4}, {QString(), 0}, {u"2x"_s, 0}};
    AddonGroupFormState& form = openForm();
    form.setMode(AddonRuleMode::atLeast);
    for (const auto& each : cases) {
        form.setMinText(each.text);
        EXPECT_EQ(form.ruleFromFields().min, each.number) << each.text.toStdString();
    }
}

TEST_F(AddonFormsTest, PricesSaveAsAmountsAndAnUnreadablePriceNamesItsLine)
{
    AddonGroupFormState& form = openForm();
    form.name = u"  Toppings  "_s;
    fillFirstRow(u" Cheese "_s, u"0"_s);
    ASSERT_TRUE(form.addRow());
    ASSERT_TRUE(form.addRow());
    // This is a copy taken after both lines were added. Its texts go stale with the edits below,
    // but its keys stay good.
    const QList<AddonFormRow> lines = form.rows.value();
    form.setRowName(lines[1].key, u"Bacon"_s);
    form.setRowPrice(lines[1].key, u"12abc"_s);
    form.setRowName(lines[2].key, u"Egg"_s);

    // "12abc" passes the field check (letters are ignored there) but is no amount.
    EXPECT_TRUE(form.validate().isValid());
    // Saving reads the prices again, more strictly than the field check, and stops before anything
    // is written.
    EXPECT_FALSE(save());
    EXPECT_EQ(form.errorText.value(), u"Add-on \"Bacon\": enter a valid price."_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM addon_groups"_s).toInt(), 0);

    // Only the price of this line is corrected; the other entries survived the refused save. The
    // third line has no price at all and is saved as free.
    form.setRowPrice(lines[1].key, u"1.50"_s);
    ASSERT_TRUE(save()) << form.errorText.value().value_or(QString()).toStdString();
    const std::optional<AddonGroup> saved = form.savedGroup();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name, u"Toppings"_s);
    ASSERT_EQ(saved->addons.size(), 3);
    EXPECT_EQ(saved->addons[0].name, u"Cheese"_s);
    EXPECT_EQ(saved->addons[0].price, 0);
    EXPECT_EQ(saved->addons[1].price, parseMoney(u"1.50"_s));
    EXPECT_EQ(saved->addons[2].price, 0);

    // Opened again, free add-ons show empty price fields and the others their amount.
    AddonGroupFormState& reopened = openForm(*saved);
    const QList<AddonFormRow> shown = reopened.rows.value();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].price, QString());
    EXPECT_EQ(shown[1].price, formatMoney(parseMoney(u"1.50"_s), false));
    // The row carries the stored id, by which the repository tells a kept add-on from a new one.
    EXPECT_EQ(shown[1].id, saved->addons[1].id);
}

TEST_F(AddonFormsTest, FieldChecksNameTheNameAndEachLine)
{
    AddonGroupFormState& form = openForm();
    // One name is too long at 61 characters, one price has no digits left once letters are
    // ignored, and the second line has no name.
    form.name = QString(61, u'a');
    ASSERT_TRUE(form.addRow());
    const QList<AddonFormRow> lines = form.rows.value();
    form.setRowName(lines[0].key, u"Ice"_s);
    form.setRowPrice(lines[0].key, u"abc"_s);
    EXPECT_FALSE(save());
    const FieldErrors errors = form.fieldErrors.value();
    EXPECT_TRUE(errors.error(u"name"_s).has_value());
    EXPECT_EQ(errors.error(AddonGroupFormState::rowNameField(lines[0].key)), std::nullopt);
    EXPECT_TRUE(errors.error(AddonGroupFormState::rowPriceField(lines[0].key)).has_value());
    EXPECT_TRUE(errors.error(AddonGroupFormState::rowNameField(lines[1].key)).has_value());
    // Field errors stop the save before the banner is set, so each message appears in one place.
    EXPECT_EQ(form.errorText.value(), std::nullopt);
}

TEST_F(AddonFormsTest, LinesStopAtFiftyKeepOneAndMoveWithinTheList)
{
    AddonGroupFormState& form = openForm();
    EXPECT_FALSE(form.canRemoveRow());
    // The last remaining line cannot be removed; the call leaves the list as it was.
    form.removeRow(form.rows.value().first().key);
    EXPECT_EQ(form.rows.value().size(), 1);
    // Ends because adding a line returns false once the limit is reached.
    while (form.addRow()) { }
    EXPECT_EQ(form.rows.value().size(), AddonGroupFormState::kMaxRows);
    EXPECT_FALSE(form.canAddRow());
    EXPECT_TRUE(form.canRemoveRow());

    QList<int> keys;
    for (const AddonFormRow& line : form.rows.value()) {
        keys << line.key;
    }
    // Keys stay unique: a line added after a removal gets a fresh one.
    form.removeRow(keys[1]);
    // Removing one of the fifty lines makes room for this one. It takes the highest key plus one,
    // not the key just freed, so errors filed under a key cannot pass to another line.
    ASSERT_TRUE(form.addRow());
    EXPECT_EQ(form.rows.value().last().key, keys.last() + 1);

    const int first = form.rows.value().first().key;
    const int last = form.rows.value().last().key;
    // Moving the first line up or the last line down changes nothing.
    form.moveRow(first, -1);
    form.moveRow(last, 1);
    EXPECT_EQ(form.rows.value().first().key, first);
    EXPECT_EQ(form.rows.value().last().key, last);
    form.moveRow(first, 1);
    EXPECT_EQ(form.rows.value()[1].key, first);
}

TEST_F(AddonFormsTest, ANameClashKeepsTheFormWithTheRepositoryMessage)
{
    openAndLoad();
    AddonGroupFormState& first = openForm();
    first.name = u"Sauces"_s;
    fillFirstRow(u"Chili"_s, QString());
    ASSERT_TRUE(save());

    AddonGroupFormState& second = openForm();
    // Names clash without regard to case, and the message quotes the name as typed in the second
    // form.
    second.name = u"sauces"_s;
    fillFirstRow(u"Garlic"_s, QString());
    EXPECT_FALSE(save());
    // After a refusal the form must be usable again: no longer saving, no saved group, and its
    // rows intact.
    EXPECT_FALSE(second.saving.value());
    EXPECT_EQ(second.savedGroup(), std::nullopt);
    EXPECT_EQ(second.errorText.value(), u"An add-on group named \"sauces\" already exists."_s);
    EXPECT_EQ(second.rows.value().first().name, u"Garlic"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM addon_groups"_s).toInt(), 1);
}

TEST_F(AddonFormsTest, SummariesListThreeActiveNamesThenHowManyMore)
{
    const QString bacon = u"Bacon "_s + trKey(u"addons.plusPrice"_s, {{u"price"_s, formatMoney(150)}});
    const AddonGroup three = groupOf(u"g"_s, {addon(u"Cheese"_s), addon(u"Bacon"_s, 150), addon(u"Egg"_s)});
    // Five of the six are active. The summary names three and counts the other two; "Old" is
    // neither named nor counted.
    const AddonGroup five = groupOf(u"g"_s,
        {addon(u"A"_s), addon(u"Old"_s, 0, false), addon(u"B"_s), addon(u"C"_s), addon(u"D"_s),
            addon(u"E"_s)});
    const AddonGroup none = groupOf(u"g"_s, {addon(u"Old"_s, 100, false)});
    const QString more = trKey(u"products.addonsTab.more"_s, {{u"count"_s, u"2"_s}});

    // The second argument turns prices off. With prices on, a free add-on gets no suffix here,
    // whereas the tooltip says "Free".
    EXPECT_EQ(addonListSummary(three, false), u"Cheese, Bacon, Egg"_s);
    EXPECT_EQ(addonListSummary(three), u"Cheese, "_s + bacon + u", Egg"_s);
    EXPECT_EQ(addonListSummary(five, false), u"A, B, C "_s + more);
    EXPECT_EQ(activeAddonCount(five), 5);
    EXPECT_EQ(addonListSummary(none), u"\u2014"_s);
    EXPECT_EQ(activeAddonCount(none), 0);
    EXPECT_EQ(addonListTooltip(none), u"\u2014"_s);
    EXPECT_EQ(addonListTooltip(three),
        u"Cheese  Free\nBacon  "_s + trKey(u"addons.plusPrice"_s, {{u"price"_s, formatMoney(150)}})
            + u"\nEgg  Free"_s);

    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    // The separator follows the language: Arabic uses its own comma.
    EXPECT_EQ(addonListSummary(three, false), u"Cheese\u060C Bacon\u060C Egg"_s);
}

TEST_F(AddonFormsTest, LinksEditInMemoryAndGiveIdsOnlyWhenASaveMustWriteThem)
{
    const AddonGroup milk = groupOf(u"milk"_s, {addon(u"Oat"_s)});
    const AddonGroup sugar = groupOf(u"sugar"_s, {addon(u"Cane"_s)});
    const AddonGroup syrup = groupOf(u"syrup"_s, {addon(u"Vanilla"_s)});
    const AddonGroup old = groupOf(u"old"_s, {addon(u"Gone"_s)}, 0, 0, false);

    ProductAddonLinks links;
    // Nothing has been loaded yet, so there is nothing a save may write.
    EXPECT_EQ(links.idsToSave(false), std::nullopt);
    links.setLoaded({milk, sugar, syrup}, {old, milk});
    // With true, ids come back only if they differ from the loaded ones. With false, the same
    // unchanged list is returned, as long as it is not empty.
    EXPECT_EQ(links.idsToSave(true), std::nullopt);
    EXPECT_EQ(links.idsToSave(false), (QStringList{u"old"_s, u"milk"_s}));
    EXPECT_EQ(links.attachableGroups(), (QList<AddonGroup>{sugar, syrup}));

    links.attachGroup(sugar);
    // Attaching a group twice keeps one link.
    links.attachGroup(sugar);
    EXPECT_EQ(links.attachedIds(), (QStringList{u"old"_s, u"milk"_s, u"sugar"_s}));
    // The list is back to what was loaded, so it counts as unchanged despite the edits.
    links.removeGroup(u"sugar"_s);
    EXPECT_FALSE(links.attachedIdsChanged());
    EXPECT_EQ(links.idsToSave(true), std::nullopt);

    // Both moves point past an end of the list and do nothing; the order is still old, milk. The
    // next move swaps the two, and order alone is enough to need a save.
    links.moveGroup(u"old"_s, -1);
    links.moveGroup(u"milk"_s, 1);
    EXPECT_EQ(links.idsToSave(true), std::nullopt);
    links.moveGroup(u"milk"_s, -1);
    EXPECT_EQ(links.idsToSave(true), (QStringList{u"milk"_s, u"old"_s}));

    // A created group is offered when active and attached in place of one with its id.
    AddonGroup renamed = milk;
    // Same id, new name: the attached entry is replaced where it stands, not added a second time.
    renamed.name = u"Milks"_s;
    links.attachCreatedGroup(renamed);
    EXPECT_EQ(links.attachedGroups().first().name, u"Milks"_s);
    links.attachCreatedGroup(groupOf(u"new"_s, {addon(u"X"_s)}));
    EXPECT_EQ(links.attachedIds().last(), u"new"_s);
    EXPECT_EQ(links.allGroups().last().id, u"new"_s);
    // An inactive group is attached all the same, but does not join the groups on offer.
    links.attachCreatedGroup(groupOf(u"off"_s, {addon(u"Y"_s)}, 0, 0, false));
    EXPECT_EQ(links.attachedIds().last(), u"off"_s);
    EXPECT_EQ(links.allGroups().last().id, u"new"_s);

    ProductAddonLinks empty;
    empty.setLoaded({milk}, {});
    EXPECT_EQ(empty.idsToSave(false), std::nullopt);
}

} // namespace
} // namespace zavod
