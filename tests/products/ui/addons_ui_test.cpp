/*
 * Drives the add-ons tab, the group form and the product form's add-ons section through their real
 * widgets, against groups stored by the repository. A test stores its data, loads the controller,
 * shows a page or a bare host widget, and then clicks or types and reads back labels, enabled
 * states and messages. Loading and saving finish later than the call that starts them, so results
 * are awaited before they are checked. Data stored after loading may not be on screen, which is
 * why the storing comes first.
 */
#include "../product_form_fixture.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/labeled_field.h"
#include "core/ui/tooltip_icon_button.h"
#include "data/database_service.h"
#include "products/addon_group_form_state.h"
#include "products/addon_repository.h"
#include "products/addon_rule.h"
#include "products/product_addon_links.h"
#include "products/product_form_state.h"
#include "products/products_controller.h"
#include "products/ui/addon_group_form_dialog.h"
#include "products/ui/addons_tab.h"
#include "products/ui/attached_addon_group_row.h"
#include "products/ui/form_error_banner.h"
#include "products/ui/option_value_input.h"
#include "products/ui/product_addons_section.h"
#include "products/ui/product_form_dialog.h"
#include "products/ui/products_page.h"
#include "products/ui/small_tag_chip.h"
#include "products_ui_fixture.h"
#include "users/ui/user_badges.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Stores a group with no upper limit, since the maximum is fixed at 0, and returns it with its new
// ids. Groups are created active and switched off in a second step when the test wants an inactive
// one.
AddonGroup storeGroup(
    const QString& name, QList<std::pair<QString, qint64>> addons, int minSelect = 0, bool active = true)
{
    AddonGroupInput input{std::nullopt, name, minSelect, 0, {}, true};
    for (const auto& [addonName, price] : addons) {
        input.addons.append(AddonDraft{std::nullopt, addonName, price, true});
    }
    AddonGroup group = test::await(AddonRepository().saveGroup(input));
    if (!active) {
        test::await(AddonRepository().setGroupActive(group.id, false));
        // The copy in hand was returned before the group was switched off, so its flag is set by
        // hand to agree with the database.
        group.isActive = false;
    }
    return group;
}

class AddonsUiTest : public test::ProductsUiTest {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        m_services = test::registerProductFormServices();
        signInAsOwner();
    }

    // Loads the controller and shows the page, then hands back its add-ons tab. Groups and product
    // links the test expects to see must be stored before this call.
    AddonsTab& openTab()
    {
        openAndLoad();
        settle();
        auto* page = new ProductsPage(controller());
        show(page);
        test::drainEvents();
        return *page->addonsTab();
    }

    // Opens the form on a stored group, or on a new one when given nullopt. A widget must have
    // been shown first, because window() is the dialog's parent. The check is an EXPECT because
    // ASSERT macros need a function returning void.
    AddonGroupFormDialog* openGroupForm(std::optional<AddonGroup> group)
    {
        auto* dialog = new AddonGroupFormDialog(&controller(), std::move(group), window());
        FormDialog::present(dialog);
        EXPECT_TRUE(test::waitFor([&] { return dialog->isVisible(); }));
        return dialog;
    }

    ProductFormDialog* openProductForm(std::optional<Product> product)
    {
        auto* dialog = new ProductFormDialog(&controller(), std::move(product), window());
        FormDialog::present(dialog);
        // Being visible is not enough: the groups arrive separately, and the add-ons section is
        // complete only once addonsLoading turns false.
        EXPECT_TRUE(
            test::waitFor([&] { return dialog->isVisible() && !dialog->state().addonsLoading.value(); }));
        return dialog;
    }

    test::ProductFormServices m_services;
};

TEST_F(AddonsUiTest, TheTabListsGroupsWithCountSummaryTooltipAndLinkedProducts)
{
    const AddonGroup toppings
        = storeGroup(u"Toppings"_s, {{u"Cheese"_s, 0}, {u"Bacon"_s, 150}, {u"Egg"_s, 0}});
    const AddonGroup empty = storeGroup(u"Unused"_s, {{u"Old"_s, 0}});
    // Its only add-on switched off: the group then shows no add-on at all.
    AddonGroupInput off{empty.id, u"Unused"_s, 0, 0,
        {AddonDraft{empty.addons[0].id, u"Old"_s, 0, false}, AddonDraft{std::nullopt, u"Spare"_s, 0, true}},
        true};
    // This save switches Old off and adds Spare as active. The statement after it then switches
    // Spare off directly in the table, leaving an active group in which both add-ons are inactive.
    test::await(AddonRepository().saveGroup(off));
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"UPDATE addons SET is_active = 0 WHERE name = 'Spare'"_s); }));
    const Product tea = addProduct(u"Tea"_s);
    test::await(AddonRepository().setGroupsForProduct(tea.id, {toppings.id}));

    AddonsTab& tab = openTab();
    ASSERT_EQ(tab.table()->rowCount(), 2);
    // By name: Toppings, then Unused.
    const auto addonsCell = [&](int row) {
        // A missing cell gives null here, so the test stops at its ASSERT_NE and does not crash on
        // the lookup.
        QWidget* holder = tab.cellWidget(row, AddonsTab::addonsColumn);
        return holder ? holder->findChild<QWidget*>(u"addonsCell"_s) : nullptr;
    };
    QWidget* cell = addonsCell(0);
    ASSERT_NE(cell, nullptr);
    // The badge counts active add-ons and the text joins their names in stored order. Prices
    // appear in the tooltip alone, where 0 reads as Free and 150 as a plus sign with the formatted
    // amount.
    EXPECT_EQ(cell->findChild<TintedBadge*>()->label(), u"3"_s);
    EXPECT_EQ(cell->findChild<AutoDirectionText*>()->text(), u"Cheese, Bacon, Egg"_s);
    EXPECT_EQ(cell->toolTip(), u"Cheese  Free\nBacon  +"_s + formatMoney(150) + u"\nEgg  Free"_s);
    EXPECT_EQ(tab.table()->cellText(0, AddonsTab::productsColumn), u"1"_s);
    EXPECT_EQ(tab.table()->cellText(1, AddonsTab::productsColumn), u"0"_s);
    QWidget* none = addonsCell(1);
    ASSERT_NE(none, nullptr);
    // With both add-ons off the count is 0, and a dash takes the place of the names and of the
    // tooltip.
    EXPECT_EQ(none->findChild<TintedBadge*>()->label(), u"0"_s);
    EXPECT_EQ(none->findChild<AutoDirectionText*>()->text(), u"\u2014"_s);
    EXPECT_EQ(none->toolTip(), u"\u2014"_s);
    EXPECT_NE(tab.rowAction(0, u"products.addonsTab.deactivate"_s), nullptr);
    EXPECT_EQ(tab.rowAction(0, u"products.addonsTab.reactivate"_s), nullptr);
}

TEST_F(AddonsUiTest, EmptyTabOffersANewGroupOnlyWithoutASearch)
{
    AddonsTab& tab = openTab();
    EmptyStateView* empty = tab.table()->emptyStateView();
    EXPECT_EQ(empty->message(), trKey(u"products.addonsTab.emptyMessage"_s));
    EXPECT_NE(empty->findChild<AppButton*>(), nullptr);

    // The tab was empty already, so the search changes only the reason for it: the same view must
    // swap its message and drop the button, since a search without results is no cue to create a
    // group.
    test::await(controller().addonGroups().searchAddonGroups(u"zzz"_s));
    test::drainEvents();
    ASSERT_TRUE(test::waitFor([&] {
        return empty->message() == trKey(u"products.empty.messageSearch"_s)
            && empty->findChild<AppButton*>() == nullptr;
    }));
}

TEST_F(AddonsUiTest, DeactivatingFromTheTabAsksAndShowInactiveKeepsTheRow)
{
    storeGroup(u"Sauces"_s, {{u"Chili"_s, 0}});
    AddonsTab& tab = openTab();
    // Inactive groups have to be shown before the group is switched off. The row then stays in the
    // table, and its reactivate button can be reached.
    tab.showInactiveChip()->click();
    ASSERT_TRUE(test::waitFor([&] { return controller().addonGroups().addonGroupsShowInactive.value(); }));
    settle();

    // The answer is queued before the click because the confirmation is asked while the
    // deactivation runs.
    dialogs().confirmAnswers.enqueue(true);
    QToolButton* deactivate = tab.rowAction(0, u"products.addonsTab.deactivate"_s);
    ASSERT_NE(deactivate, nullptr);
    deactivate->click();
    ASSERT_TRUE(
        test::waitFor([&] { return tab.rowAction(0, u"products.addonsTab.reactivate"_s) != nullptr; }));
    settle();
    EXPECT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(tab.table()->rowCount(), 1);

    tab.rowAction(0, u"products.addonsTab.reactivate"_s)->click();
    ASSERT_TRUE(
        test::waitFor([&] { return tab.rowAction(0, u"products.addonsTab.deactivate"_s) != nullptr; }));
    settle();
    // The count is still 1 from the deactivation, which shows that reactivating asks nothing.
    EXPECT_EQ(dialogs().confirmRequests.size(), 1);
}

TEST_F(AddonsUiTest, TheGroupFormShowsTheStoredRuleAndSwitchesItsNumbers)
{
    // A minimum of 2 with a maximum of 0, meaning no limit, is what the form has to recognise as
    // the at-least rule.
    const AddonGroup sauces = storeGroup(u"Sauces"_s, {{u"Chili"_s, 0}, {u"Garlic"_s, 0}}, 2);
    // The form needs only a window to belong to, so an empty widget stands in for the page.
    show(new QWidget);
    AddonGroupFormDialog* dialog = openGroupForm(sauces);
    EXPECT_TRUE(dialog->modeChip(AddonRuleMode::atLeast)->isChecked());
    EXPECT_FALSE(dialog->modeChip(AddonRuleMode::any)->isChecked());
    EXPECT_TRUE(dialog->minField()->isVisible());
    EXPECT_FALSE(dialog->maxField()->isVisible());
    EXPECT_EQ(dialog->minField()->text(), u"2"_s);
    // The hidden maximum is already filled with the minimum. Switching to the between rule below
    // therefore starts from the valid range 2 to 2 and not from a maximum of 0.
    EXPECT_EQ(dialog->maxField()->text(), u"2"_s);
    EXPECT_NE(dialog->groupActiveSwitch(), nullptr);

    dialog->modeChip(AddonRuleMode::between)->click();
    EXPECT_TRUE(dialog->modeChip(AddonRuleMode::between)->isChecked());
    EXPECT_FALSE(dialog->modeChip(AddonRuleMode::atLeast)->isChecked());
    EXPECT_TRUE(dialog->maxField()->isVisible());
    EXPECT_EQ(dialog->ruleBadge()->text(), addonRuleSummary(2, 2));

    dialog->modeChip(AddonRuleMode::upTo)->click();
    // Typed keys are added to the text already there, so without clearing, the field would hold 2
    // and 1 together.
    dialog->maxField()->lineEdit()->clear();
    QTest::keyClicks(dialog->maxField()->lineEdit(), u"1"_s);
    const QString upTo = trKey(u"products.addonForm.error.upTo"_s);
    // While the numbers break the rule, the badge shows the error in place of the summary.
    // Submitting then repeats the same text in the banner and keeps the form open.
    EXPECT_EQ(dialog->ruleBadge()->text(), upTo);
    dialog->submit();
    ASSERT_TRUE(test::waitFor([&] { return dialog->errorBanner()->isVisible(); }));
    EXPECT_EQ(dialog->errorBanner()->message(), upTo);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(AddonsUiTest, TheRowButtonsFollowThePlaceAndTheFiftyLineLimit)
{
    show(new QWidget);
    AddonGroupFormDialog* dialog = openGroupForm(std::nullopt);
    // A new group starts with one blank line, which can be neither removed nor moved because it is
    // the first and the last at once.
    ASSERT_EQ(dialog->shownRowCount(), 1);
    EXPECT_FALSE(dialog->row(0)->remove->isEnabled());
    EXPECT_FALSE(dialog->row(0)->moveUp->isEnabled());
    EXPECT_FALSE(dialog->row(0)->moveDown->isEnabled());
    EXPECT_TRUE(dialog->groupActiveSwitch() == nullptr);

    // The button's own enabled state ends the loop, so the count checked after it is the limit the
    // form really applies.
    while (dialog->addRowButton()->isEnabled()) {
        dialog->addRowButton()->click();
        test::drainEvents();
        // The new line's name has the focus: what is typed next goes there, not into the
        // group's name.
        const int added = dialog->shownRowCount() - 1;
        ASSERT_TRUE(dialog->row(added)->name->hasFocus()) << added;
    }
    EXPECT_EQ(dialog->shownRowCount(), AddonGroupFormState::kMaxRows);
    const int last = dialog->shownRowCount() - 1;
    // With more than one line, removal is allowed, and just the two ends lose a move button: the
    // first cannot go up and the last cannot go down.
    EXPECT_TRUE(dialog->row(0)->remove->isEnabled());
    EXPECT_FALSE(dialog->row(0)->moveUp->isEnabled());
    EXPECT_TRUE(dialog->row(0)->moveDown->isEnabled());
    EXPECT_TRUE(dialog->row(last)->moveUp->isEnabled());
    EXPECT_FALSE(dialog->row(last)->moveDown->isEnabled());

    QTest::keyClicks(dialog->row(0)->name, u"Ice"_s);
    dialog->row(0)->moveDown->click();
    EXPECT_EQ(dialog->row(1)->name->text(), u"Ice"_s);
    dialog->row(1)->remove->click();
    EXPECT_EQ(dialog->shownRowCount(), AddonGroupFormState::kMaxRows - 1);
    EXPECT_TRUE(dialog->addRowButton()->isEnabled());
}

TEST_F(AddonsUiTest, ANameClashKeepsTheGroupFormOpenWithTheMessage)
{
    storeGroup(u"Sauces"_s, {{u"Chili"_s, 0}});
    show(new QWidget);
    AddonGroupFormDialog* dialog = openGroupForm(std::nullopt);
    // Differs from the stored name in letter case alone and must still count as the same name.
    QTest::keyClicks(dialog->nameField()->lineEdit(), u"SAUCES"_s);
    QTest::keyClicks(dialog->row(0)->name, u"Garlic"_s);
    // The field keeps the letters, and the bad price is reported before the name clash is. The
    // first submit therefore ends with the price message although both mistakes are present.
    QTest::keyClicks(dialog->row(0)->price, u"12abc"_s);
    dialog->submit();
    ASSERT_TRUE(test::waitFor([&] { return dialog->errorBanner()->isVisible(); }));
    EXPECT_EQ(dialog->errorBanner()->message(), u"Add-on \"Garlic\": enter a valid price."_s);

    // Selecting all and deleting goes through the keyboard as a user would, and the state must
    // follow to an empty price. A blank price is accepted, so the next submit gets as far as the
    // name.
    QTest::keyClick(dialog->row(0)->price, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog->row(0)->price, Qt::Key_Backspace);
    EXPECT_EQ(dialog->state().rows.value().first().price, QString());
    dialog->submit();
    ASSERT_TRUE(test::waitFor([&] {
        // The banner is still visible from the price error, so visibility would prove nothing
        // here. The wait is for the new message and for the save to be over.
        return !dialog->isSaving()
            && dialog->errorBanner()->message() == u"An add-on group named \"SAUCES\" already exists."_s;
    }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->row(0)->name->text(), u"Garlic"_s);
}

TEST_F(AddonsUiTest, TheSectionTagsInactiveGroupsAndOffersOnlyActiveUnattachedOnes)
{
    const AddonGroup milk = storeGroup(u"Milk"_s, {{u"Oat"_s, 50}});
    const AddonGroup sugar = storeGroup(u"Sugar"_s, {{u"Cane"_s, 0}}, 1);
    const AddonGroup syrup = storeGroup(u"Syrup"_s, {{u"Vanilla"_s, 0}});
    const AddonGroup old = storeGroup(u"Old"_s, {{u"Gone"_s, 0}}, 0, false);
    const Product tea = addProduct(u"Tea"_s);
    // The order of the ids is the order of the rows: Old first, then Sugar.
    test::await(AddonRepository().setGroupsForProduct(tea.id, {old.id, sugar.id}));
    openAndLoad();
    show(new QWidget);

    ProductFormDialog* dialog = openProductForm(tea);
    ProductAddonsSection* section = dialog->addonsSection();
    ASSERT_EQ(section->rows().size(), 2);
    AttachedAddonGroupRow* first = section->rows()[0];
    AttachedAddonGroupRow* second = section->rows()[1];
    EXPECT_EQ(first->name(), u"Old"_s);
    // An inactive group that is already attached stays listed and carries a tag, so the user can
    // see it and remove it.
    ASSERT_NE(first->inactiveTag(), nullptr);
    EXPECT_EQ(first->inactiveTag()->text(), trKey(u"products.addons.inactive"_s));
    EXPECT_EQ(first->ruleTag()->text(), trKey(u"addons.optional"_s));
    EXPECT_EQ(second->inactiveTag(), nullptr);
    // The tag follows the minimum: Sugar needs 1 and is required, while Old has 0 and is optional.
    EXPECT_EQ(second->ruleTag()->text(), trKey(u"addons.required"_s));
    EXPECT_FALSE(first->moveUpButton()->isEnabled());
    EXPECT_TRUE(first->moveDownButton()->isEnabled());
    EXPECT_TRUE(first->removeButton()->isEnabled());
    EXPECT_FALSE(second->moveDownButton()->isEnabled());
    // Old is inactive and Sugar is attached already, which leaves Milk and Syrup of the four
    // groups.
    EXPECT_EQ(section->menuGroupIds(), (QStringList{milk.id, syrup.id}));
    EXPECT_TRUE(section->addButton()->isEnabled());

    // Attached through the form's state and not the menu, so this also checks that the section
    // follows the state. The rows become Old, Sugar, Milk, Syrup, and nothing is left to offer.
    dialog->state().addonLinks().attachGroup(milk);
    dialog->state().addonLinks().attachGroup(syrup);
    EXPECT_FALSE(section->addButton()->isEnabled());
    // A free add-on is listed by name alone, while a priced one has its amount after a plus sign,
    // as with Oat in the next check.
    EXPECT_EQ(section->rows().last()->details(), addonRuleSummary(0, 0) + u" \u00B7 Vanilla"_s);
    EXPECT_EQ(section->rows()[2]->details(), addonRuleSummary(0, 0) + u" \u00B7 Oat +"_s + formatMoney(50));
    EXPECT_TRUE(section->emptyText().isEmpty());
}

TEST_F(AddonsUiTest, TheSectionSaysWhenThereAreNoGroupsOrNoneAttached)
{
    openAndLoad();
    show(new QWidget);
    ProductFormDialog* fresh = openProductForm(std::nullopt);
    // Two empty cases have different texts: here no group exists, so adding is disabled. Below, a
    // group exists but is not attached, so adding is possible.
    EXPECT_EQ(fresh->addonsSection()->emptyText(), trKey(u"products.addons.noGroupsYet"_s));
    EXPECT_FALSE(fresh->addonsSection()->addButton()->isEnabled());
    fresh->reject();

    storeGroup(u"Milk"_s, {{u"Oat"_s, 0}});
    // Milk was stored after the first form had loaded, so this form must read the groups again
    // when it opens.
    ProductFormDialog* again = openProductForm(std::nullopt);
    EXPECT_EQ(again->addonsSection()->emptyText(), trKey(u"products.addons.none"_s));
    EXPECT_TRUE(again->addonsSection()->addButton()->isEnabled());
}

TEST_F(AddonsUiTest, AGroupCreatedFromTheSectionIsAttachedAtTheEnd)
{
    const AddonGroup milk = storeGroup(u"Milk"_s, {{u"Oat"_s, 0}});
    openAndLoad();
    show(new QWidget);
    ProductFormDialog* dialog = openProductForm(std::nullopt);
    // One group is attached beforehand, so that the position of the created one can be told: it
    // must come after Milk.
    dialog->state().addonLinks().attachGroup(milk);
    ProductAddonsSection* section = dialog->addonsSection();
    section->newGroupButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return openDialog<AddonGroupFormDialog>() != nullptr; }));
    AddonGroupFormDialog* groupForm = openDialog<AddonGroupFormDialog>();
    QTest::keyClicks(groupForm->nameField()->lineEdit(), u"Syrups"_s);
    QTest::keyClicks(groupForm->row(0)->name, u"Caramel"_s);
    groupForm->submit();
    // The second row appears only after the group is saved, so its arrival stands for a finished
    // save. The new group must then also be among the form's known groups and among the ids to be
    // saved with the product.
    ASSERT_TRUE(test::waitFor([&] { return section->rows().size() == 2; }));
    EXPECT_EQ(section->rows().last()->name(), u"Syrups"_s);
    EXPECT_EQ(dialog->state().addonLinks().allGroups().last().name, u"Syrups"_s);
    EXPECT_EQ(dialog->state().addonIdsToSave().value().size(), 2);
}

} // namespace
} // namespace zavod
