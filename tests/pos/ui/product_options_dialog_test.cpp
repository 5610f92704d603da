/*
 * Opens the product options dialog through showProductOptions and checks what that awaited call
 * yields: a variant, add-ons and a quantity, or nothing when the dialog is dismissed. The
 * fixture's coroutine stores the result first and sets a flag second, so tests act on the dialog,
 * wait for the flag and then read the result. The scanner service is watched alongside: paused
 * while the dialog is up, running again once it has ended.
 */
#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "pos/ui/product_options_dialog.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The dialog over a shown window, with the scanner registered as start-up registers it.
class ProductOptionsDialogTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        // Keeps a borrowed pointer: the shared_ptr goes to the registry, so m_scanner is valid
        // only while that registration lasts.
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
        m_window.emplace(QSize(900, 800));
        m_window->show(new QWidget);
    }
    void TearDown() override
    {
        // The window goes first, so its widgets are destroyed before the base fixture tears down
        // what it set up.
        m_window.reset();
        UiTest::TearDown();
    }

    // Opens the dialog through `showProductOptions`; `finished` says what it completed with.
    ProductOptionsDialog* open(const ProductOptionsRequest& request)
    {
        // Cleared before each opening: some tests open dialogs in a loop, and a flag left true
        // would end the next wait at once with the old result.
        m_done = false;
        m_result.reset();
        m_run = run(request);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; on a
        // timeout callers get null and stop at their own ASSERT_TRUE(dialog).
        EXPECT_TRUE(
            test::waitFor([this] { return m_window->openDialog<ProductOptionsDialog>() != nullptr; }));
        return m_window->openDialog<ProductOptionsDialog>();
    }

    bool finished() const { return m_done; }
    const std::optional<ProductOptionsResult>& result() const { return m_result; }
    ScannerInputService& scanner() { return *m_scanner; }

    // Delivers the key straight to the target before returning, so it does not depend on which
    // widget has the focus.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }

    // By default a 1000 product with one required sauce; the first add-on costs 250 and the others
    // nothing, so a burger with a0 is 1250 apiece.
    static ProductOptionsRequest burger(int addonCount = 2, int min = 1, int max = 0)
    {
        ProductOptionsRequest request;
        request.product.id = u"p"_s;
        request.product.name = u"Burger"_s;
        request.product.salePrice = 1000;
        AddonGroup sauce;
        sauce.id = u"g"_s;
        sauce.name = u"Sauce"_s;
        sauce.minSelect = min;
        sauce.maxSelect = max;
        for (int i = 0; i < addonCount; ++i) {
            sauce.addons.append(
                Addon{u"a%1"_s.arg(i), sauce.id, u"Sauce %1"_s.arg(i), i == 0 ? 250 : 0, true});
        }
        request.addonGroups = {sauce};
        return request;
    }

private:
    // Takes the request by value because the coroutine can still be suspended when the reference
    // passed to open has gone.
    QCoro::Task<> run(ProductOptionsRequest request)
    {
        m_result = co_await showProductOptions(std::move(request), m_window->widget());
        m_done = true;
    }

    ScannerInputService* m_scanner = nullptr;
    std::optional<test::TestWindow> m_window;
    std::optional<QCoro::Task<>> m_run;
    std::optional<ProductOptionsResult> m_result;
    // Needed beside m_result, because a dismissed dialog leaves that empty too.
    bool m_done = false;

protected:
    test::TestWindow& window() { return *m_window; }
};

TEST_F(ProductOptionsDialogTest, EscapeTheCloseButtonAndAClickOutsideAddNothingAndResumeTheScanner)
{
    const QList<std::pair<const char*, std::function<void(ProductOptionsDialog*)>>> ways{
        {"Escape", [](ProductOptionsDialog* dialog) { press(dialog, Qt::Key_Escape); }},
        {"close button", [](ProductOptionsDialog* dialog) { dialog->closeButton()->click(); }},
        {"click outside",
            [](ProductOptionsDialog* dialog) {
                ASSERT_TRUE(dialog->scrim());
                QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
            }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        ProductOptionsDialog* dialog = open(burger(2, 0));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(scanner().paused());
        // An add-on is picked first, so the empty result shows that a choice already made is
        // dropped.
        dialog->addonTile(u"g"_s, u"a0"_s)->click();
        close(dialog);
        ASSERT_TRUE(test::waitFor([this] { return finished(); }));
        EXPECT_EQ(result(), std::nullopt);
        EXPECT_FALSE(scanner().paused());
    }
}

TEST_F(ProductOptionsDialogTest, EnterAddsTheChoiceWithTheQuantityOfTheKeypadKeys)
{
    ProductOptionsDialog* dialog = open(burger(3, 0, 2));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->minusButton()->isEnabled());
    press(dialog, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(dialog->selection().quantity(), 1);
    for (int i = 0; i < 2; ++i) {
        press(dialog, Qt::Key_Plus, Qt::KeypadModifier);
    }
    EXPECT_TRUE(dialog->minusButton()->isEnabled());
    // Picked in reverse: the ids come back as a0, a2, in the group's order and not the order of
    // the clicks.
    dialog->addonTile(u"g"_s, u"a2"_s)->click();
    dialog->addonTile(u"g"_s, u"a0"_s)->click();
    // 1000 + 250 + 0 is 1250 apiece, and times 3 that is 3750.
    EXPECT_EQ(dialog->totalText(), formatMoney(3750));
    EXPECT_EQ(dialog->unitLineText(), formatMoney(1250) + u" \u00D7 3"_s);
    press(dialog, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(test::waitFor([this] { return finished(); }));
    ASSERT_TRUE(result());
    EXPECT_EQ(result()->quantity, 3);
    QStringList ids;
    for (const LineAddon& addon : result()->addons) {
        ids << addon.id.value_or(QString());
    }
    EXPECT_EQ(ids, (QStringList{u"a0"_s, u"a2"_s}));
    EXPECT_FALSE(scanner().paused());
}

TEST_F(ProductOptionsDialogTest, AddingWithoutTheRequiredChoiceKeepsTheDialogOpenWithTheGroupsMessage)
{
    ProductOptionsDialog* dialog = open(burger());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    EXPECT_EQ(dialog->groupMessage(u"g"_s), QString());
    dialog->addButton()->click();
    // Lets queued events run, so a dialog that had wrongly completed would show up in the check
    // below.
    test::drainEvents();
    EXPECT_FALSE(finished());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->groupMessage(u"g"_s), u"Choose at least 1 from Sauce"_s);
    EXPECT_TRUE(scanner().paused());

    dialog->addonTile(u"g"_s, u"a1"_s)->click();
    EXPECT_EQ(dialog->groupMessage(u"g"_s), QString());
    press(dialog, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([this] { return finished(); }));
    ASSERT_TRUE(result());
    EXPECT_EQ(result()->addons.size(), 1);
}

TEST_F(ProductOptionsDialogTest, AGroupOfMoreThanFourAddOnsLaysItsTilesOutInTwoColumns)
{
    // Four is the last count laid out in one column and five the first in two.
    for (const auto& [count, two] : QList<std::pair<int, bool>>{{4, false}, {5, true}}) {
        SCOPED_TRACE(count);
        ProductOptionsDialog* dialog = open(burger(count, 0));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->hasTwoColumns(u"g"_s), two);
        press(dialog, Qt::Key_Escape);
        ASSERT_TRUE(test::waitFor([this] { return finished(); }));
    }
}

TEST_F(ProductOptionsDialogTest, AnUnsellableChoiceDisablesAddAndEnterDoesNothing)
{
    ProductOptionsRequest request;
    request.product.id = u"p"_s;
    request.product.name = u"Shirt"_s;
    request.product.hasVariants = true;
    request.options = {ProductOption{u"o"_s, u"p"_s, u"Size"_s, {u"S"_s, u"L"_s}, 0}};
    ProductVariant small{u"s"_s, u"p"_s, u"S"_s, {u"S"_s}, std::nullopt, 900, 0, 0, true};
    ProductVariant large{u"l"_s, u"p"_s, u"L"_s, {u"L"_s}, std::nullopt, 1100, 0, 3, true};
    request.variants = {small, large};
    // Preselecting S opens the dialog on a variant that cannot be added, a state a click could not
    // reach because its chip is disabled.
    request.preselectedVariantId = small.id;
    ProductOptionsDialog* dialog = open(request);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    EXPECT_EQ(dialog->statusText(), firstStrongIsolate(u"S"_s) + u"  \u00B7  Out of stock"_s);
    const QList<QAbstractButton*> chips = dialog->valueChips(0);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_FALSE(chips[0]->isEnabled());
    EXPECT_EQ(chips[0]->text(), u"S  \u00B7 Out of stock  "_s + formatMoney(900));
    press(dialog, Qt::Key_Return);
    test::drainEvents();
    EXPECT_FALSE(finished());

    chips[1]->click();
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    press(dialog, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([this] { return finished(); }));
    ASSERT_TRUE(result() && result()->variant);
    EXPECT_EQ(result()->variant->id, large.id);
}

} // namespace
} // namespace zavod
