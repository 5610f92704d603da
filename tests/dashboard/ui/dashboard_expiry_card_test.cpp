/*
 * Drives the expiry card as a user would and checks what it shows and where it leads. Tests add
 * products, load the values with openDashboard and build a card on them, then read its sections,
 * rows and window selector. The later tests follow clicks to the router, and a chosen window
 * through the dialog or menu into the expiry values and the settings table. Dialogs and saves
 * finish asynchronously, so those steps wait on a condition before they check anything.
 */
#include "core/async.h"
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "dashboard/ui/dashboard_expiry_card.h"
#include "dashboard/ui/expiry_days_dialog.h"
#include "dashboard/ui/expiry_empty_state.h"
#include "dashboard/ui/expiry_product_row.h"
#include "dashboard/ui/expiry_section.h"
#include "dashboard/ui/expiry_window_selector.h"
#include "dashboard_ui_fixture.h"
#include "data/settings_repository.h"
#include "products/product_units.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using DashboardExpiryCardTest = test::DashboardUiTest;

// The entry of the window menu that is checked, by its days (-1 for the custom entry).
std::optional<int> checkedEntry(ExpiryWindowSelector& selector)
{
    // A menu built with no parent has no other owner, so the unique_ptr deletes it. The result is
    // empty when no entry is checked.
    std::unique_ptr<QMenu> menu(selector.buildMenu(nullptr));
    std::optional<int> checked;
    for (QAction* action : menu->actions()) {
        if (action->isChecked()) {
            EXPECT_FALSE(checked) << "two entries checked";
            checked = action->data().toInt();
        }
    }
    return checked;
}

TEST_F(DashboardExpiryCardTest, SixExpiredShowFiveRowsAndOneMore)
{
    // Product i expired i days ago, so Yoghurt 6 is the oldest. The longest expired comes first,
    // five rows are shown, and the sixth product becomes the "+1 more" text while the count still
    // says 6.
    for (int i = 1; i <= 6; ++i) {
        addProduct(u"Yoghurt %1"_s.arg(i), -i, 2.5);
    }
    DashboardExpiry& expiry = openDashboard();
    DashboardExpiryCard card(expiry);

    // The rest of the test dereferences both sections, so a missing one has to stop it here.
    ASSERT_NE(card.expiredSection(), nullptr);
    ASSERT_NE(card.soonSection(), nullptr);
    EXPECT_EQ(card.emptyState(), nullptr);
    const ExpirySection& expired = *card.expiredSection();
    EXPECT_EQ(expired.title(), u"Expired"_s);
    EXPECT_EQ(expired.countText(), u"6"_s);
    ASSERT_EQ(expired.rows().size(), 5);
    EXPECT_EQ(expired.rows().first()->name(), u"Yoghurt 6"_s);
    EXPECT_EQ(expired.rows().first()->detail(),
        trPlural(u"expiry.status.daysAgo"_s, 6) + u" \u00B7 Stock: "_s + ltrIsolate(u"2.5"_s) + u' '
            + unitLabel(u"pcs"_s));
    EXPECT_EQ(expired.moreText(), u"+1 more"_s);
    // With something expired, the soon section stays in place with a count of 0 and its own empty
    // text, rather than being left out.
    EXPECT_EQ(card.soonSection()->title(), u"Expiring within 30 days"_s);
    EXPECT_EQ(card.soonSection()->countText(), u"0"_s);
    EXPECT_EQ(card.soonSection()->emptyText(), u"Nothing expires within 30 days"_s);
    EXPECT_EQ(card.soonSection()->moreText(), QString());
    EXPECT_EQ(card.subtitle(), u"Expired products and those expiring within 30 days"_s);
}

TEST_F(DashboardExpiryCardTest, NothingToShowIsTheAllGoodNote)
{
    // 200 days lies well beyond the 30-day window, so the product counts as neither expired nor
    // expiring soon, and the note replaces both sections.
    addProduct(u"Rice"_s, 200);
    DashboardExpiryCard card(openDashboard());
    EXPECT_EQ(card.expiredSection(), nullptr);
    EXPECT_EQ(card.soonSection(), nullptr);
    ASSERT_NE(card.emptyState(), nullptr);
    EXPECT_EQ(
        card.emptyState()->text(), u"All good \u2014 No product is expired or expiring within 30 days."_s);
}

TEST_F(DashboardExpiryCardTest, SectionsStandSideBySideFrom720PixelsWide)
{
    addProduct(u"Milk"_s, -1);
    addProduct(u"Bread"_s, 2);
    DashboardExpiryCard card(openDashboard());
    // 720 and 719 lie on either side of the switch, so an off-by-one in the comparison would show
    // here.
    const std::pair<int, bool> cases[] = {{1100, true}, {720, true}, {719, false}, {560, false}};
    card.show();
    for (const auto& [width, sideBySide] : cases) {
        card.resize(width, 500);
        // The layout follows a resize through events, so these must be handled before the
        // arrangement is read. The width is asserted first because a minimum size could have
        // overridden the resize and made the case test another width.
        test::drainEvents();
        ASSERT_EQ(card.width(), width);
        EXPECT_EQ(card.sectionsSideBySide(), sideBySide) << width;
    }
}

TEST_F(DashboardExpiryCardTest, LinksAndTheMenuOnlyForThoseWhoManageProducts)
{
    addProduct(u"Milk"_s, -1);
    addProduct(u"Bread"_s, 2);
    struct Case {
        const char* what;
        bool manager;
    };
    // The owner goes first because SetUp has already signed them in; the cashier case then
    // replaces the session but keeps the products.
    for (const Case c : {Case{"owner", true}, Case{"cashier", false}}) {
        SCOPED_TRACE(c.what);
        if (!c.manager) {
            test::await(session().logout());
            signInAsNew(u"carl"_s, UserRole::cashier);
        }
        // The card belongs to one pass of the loop, so it is gone before the next openDashboard
        // destroys the expiry values it was built on.
        DashboardExpiryCard card(openDashboard());
        EXPECT_EQ(card.windowSelector()->isChoosable(), c.manager);
        EXPECT_EQ(card.windowSelector()->text(), u"Warn 30 days ahead"_s);
        // Milk expired yesterday and Bread expires in two days, so each section exists and has
        // exactly one row.
        for (ExpirySection* section : {card.expiredSection(), card.soonSection()}) {
            EXPECT_EQ(section->viewAllButton() != nullptr, c.manager);
            ASSERT_EQ(section->rows().size(), 1);
            EXPECT_EQ(section->rows().first()->isTappable(), c.manager);
        }
    }
}

TEST_F(DashboardExpiryCardTest, ViewAllAndRowsOpenTheFilteredProductsScreen)
{
    addProduct(u"Milk"_s, -1);
    addProduct(u"Bread"_s, 2);
    DashboardExpiryCard card(openDashboard());
    card.show();
    test::drainEvents();

    card.soonSection()->viewAllButton()->click();
    ASSERT_EQ(router().currentPath(), u"/products"_s);
    EXPECT_EQ(router().current()->arguments, (QVariantMap{{u"expiryFilter"_s, u"soon"_s}}));
    // Going back makes the second check meaningful: otherwise the path would still be /products
    // from the first click.
    router().back();

    ExpiryProductRow* row = card.expiredSection()->rows().first();
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(router().currentPath(), u"/products"_s);
    EXPECT_EQ(router().current()->arguments, (QVariantMap{{u"expiryFilter"_s, u"expired"_s}}));
}

// 45 through the custom dialog checks the custom entry; 30 from the menu stores "30" and checks
// its own entry.
TEST_F(DashboardExpiryCardTest, TheMenuChecksTheWindowInForce)
{
    DashboardExpiry& expiry = openDashboard();
    expiry.open();
    DashboardExpiryCard card(expiry);
    show(&card);
    EXPECT_EQ(checkedEntry(*card.windowSelector()), 30);

    // -1 is the data of the custom entry. The dialog opens asynchronously, so the predicate looks
    // for it repeatedly and keeps the pointer it finds.
    card.windowSelector()->onSelected(-1);
    ExpiryDaysDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<ExpiryDaysDialog>()) != nullptr; }));
    // The scanner must be paused while the dialog takes typed digits, and running again once it
    // has closed.
    EXPECT_TRUE(scanner().paused());
    dialog->daysField()->setText(u"45"_s);
    dialog->submit();
    // The new value arrives after submit has returned, so the test waits for it before it reads
    // the setting and the card.
    ASSERT_TRUE(test::waitFor([&] { return expiry.expiryWarningDays.value() == 45; }));
    deliverEvents();
    // Rebuilding explicitly makes the following checks independent of when the card would refresh
    // itself.
    card.rebuild();
    EXPECT_FALSE(scanner().paused());
    EXPECT_EQ(test::await(SettingsRepository().get(u"expiry_warning_days"_s)), u"45"_s);
    EXPECT_EQ(card.windowSelector()->text(), u"Warn 45 days ahead"_s);
    // 45 has no entry of its own in the menu, so the custom entry carries the check mark.
    EXPECT_EQ(checkedEntry(*card.windowSelector()), -1);

    std::unique_ptr<QMenu> menu(card.windowSelector()->buildMenu(nullptr));
    QAction* thirty = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == 30) {
            thirty = action;
        }
    }
    ASSERT_NE(thirty, nullptr);
    EXPECT_EQ(thirty->text(), u"30 days"_s);
    thirty->trigger();
    ASSERT_TRUE(test::waitFor([&] { return expiry.expiryWarningDays.value() == 30; }));
    // The menu is deleted before the card is rebuilt; the pointer to its 30-day action is dead
    // from here on.
    menu.reset();
    deliverEvents();
    card.rebuild();
    EXPECT_EQ(test::await(SettingsRepository().get(u"expiry_warning_days"_s)), u"30"_s);
    EXPECT_EQ(checkedEntry(*card.windowSelector()), 30);
}

TEST_F(DashboardExpiryCardTest, TheCustomDialogRefusesOutOfRangeDaysAndOtherDigits)
{
    const QString invalid = u"Enter a whole number of days from 1 to 365"_s;
    std::optional<int> chosen;
    bool finished = false;
    // The outputs are passed as parameters, which are copied into the coroutine's frame. Captures
    // would live in the temporary lambda and be gone when the coroutine resumes after the dialog.
    runDetached(
        u"test"_s, [](std::optional<int>* out, bool* done, QPointer<QWidget> parent) -> QCoro::Task<> {
            *out = co_await ExpiryDaysDialog::ask(30, parent);
            *done = true;
        }(&chosen, &finished, window()));
    ExpiryDaysDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<ExpiryDaysDialog>()) != nullptr; }));
    QLineEdit* edit = dialog->daysField()->lineEdit();
    EXPECT_EQ(edit->text(), u"30"_s);
    EXPECT_EQ(dialog->daysField()->input()->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhDigitsOnly);

    // These are the nearest values outside 1 to 365. The dialog must stay open and show the
    // message for both, and the field is cleared each time so that the digits do not add up.
    for (const QString& typed : {u"0"_s, u"366"_s}) {
        edit->clear();
        QTest::keyClicks(edit, typed);
        dialog->submit();
        test::drainEvents();
        EXPECT_TRUE(dialog->isVisible()) << typed.toStdString();
        EXPECT_EQ(dialog->daysField()->error(), invalid) << typed.toStdString();
    }
    edit->clear();
    // Arabic-Indic 4 and 5, as an Arabic keyboard types them.
    for (const QString& digit : {u"\u0664"_s, u"\u0665"_s}) {
        // The digit travels as the text of the key event, with no matching key code. The field
        // must drop it: had both characters stayed, the 45 typed next would have ended up in a
        // longer text.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, digit, Qt::NoModifier);
    }
    EXPECT_EQ(edit->text(), QString());
    QTest::keyClicks(edit, u"45"_s);
    // Return must submit the dialog just as the button would, which ends the awaiting coroutine
    // and sets both outputs.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return finished; }));
    EXPECT_EQ(chosen, 45);
}

} // namespace
} // namespace zavod
