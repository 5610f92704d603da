/*
 * Sends key events to fields of several screens and checks that typing arrives as text and that a
 * fast burst ended by Enter arrives as a scan where scans are taken. focus() opens the screen or
 * dialog of a case and waits until its field has the focus, which has to come first because
 * pressKey sends to whatever widget is focused. The typing test lets real time pass between the
 * keys, while the burst test sets the pace with a fake clock.
 */
#include "core/actor.h"
#include "core/clock.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/search_field.h"
#include "customers/ui/customer_form_dialog.h"
#include "data/database_service.h"
#include "expenses/ui/expense_dialog.h"
#include "inventory/ui/quantity_field.h"
#include "inventory/ui/stock_adjustment_form.h"
#include "nav_fixture.h"
#include "pos/ui/product_grid.h"
#include "products/product_repository.h"
#include "products/ui/products_table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Press and release of one character, delivered where the platform delivers it: the focus widget.
void pressKey(int key, const QString& text)
{
    // Looked up for each key, so if the focus moves in the middle of a text the rest follows it,
    // as it would with a real keyboard.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

int keyOf(QChar c)
{
    // For Latin letters, digits and the full stop, Qt's key code equals the Unicode value of the
    // upper-case character: 'c' gives 0x43, which is Qt::Key_C. The case that was typed travels in
    // the event's text.
    return c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
}

// A person typing: real time passes between the keys, and the event loop runs in it.
void typeWithRealGaps(const QString& text, int gapMs)
{
    for (QChar c : text) {
        pressKey(keyOf(c), QString(c));
        QTest::qWait(gapMs);
    }
    // Longer than any burst the detector might be holding.
    QTest::qWait(int(ScannerInputService::kBurstGapMs) * 2);
}

// The places where keys land in the tests. The two adjustment values belong to one form, and
// noField puts the focus on the screen's frame, so that no line edit receives the keys.
enum class Field {
    tillSearch,
    productsSearch,
    settingsText,
    adjustmentQuantity,
    adjustmentReason,
    expenseForm,
    customerForm,
    noField,
};

class TypingTest : public test::NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        signInAs(UserRole::owner);
        Product product;
        product.name = u"Crisps"_s;
        product.salePrice = 150;
        product.stockQty = 10;
        // The stored product is kept because the adjustment cases open the inventory screen with
        // its id and name.
        m_product = test::await(DatabaseService::instance().transaction(
            [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
    }

    void TearDown() override
    {
        // Dialogs left open by the last case are rejected while the base fixture is still up.
        closeDialogs();
        NavTest::TearDown();
    }

    static void closeDialogs()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                dialog->reject();
            }
        }
        test::drainEvents();
    }

    // Waits for a visible top-level dialog of type T. With several open the last one in the list
    // is returned, and null if none appears before waitFor gives up.
    template <typename T> static T* shownDialog()
    {
        T* found = nullptr;
        test::waitFor([&found] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<T*>(top); dialog && dialog->isVisible()) {
                    found = dialog;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    // "First" follows the order of findChildren, that is the object tree and not the place on the
    // screen. Hidden, disabled and read-only lines are passed over because they could not take
    // typed text.
    static QLineEdit* firstEditableLine(QWidget* in)
    {
        for (QLineEdit* line : in->findChildren<QLineEdit*>()) {
            if (line->isVisible() && line->isEnabled() && !line->isReadOnly()) {
                return line;
            }
        }
        return nullptr;
    }

    // Compares the visible text, so callers pass the translated label. When nothing matches, the
    // failure is recorded and the test runs on.
    void clickButton(const QString& label)
    {
        for (AppButton* button : page()->findChildren<AppButton*>()) {
            if (button->text() == label && button->isVisible()) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    // Opens the screen of `field` and gives that field the focus; the field, or null for none.
    QLineEdit* focus(Field field)
    {
        // A dialog of the previous case could otherwise stay over the next screen and keep the
        // focus.
        closeDialogs();
        QLineEdit* line = nullptr;
        switch (field) {
        case Field::tillSearch:
            openOnly(u"/pos"_s);
            line = page()->findChild<ProductGrid*>()->findChild<QLineEdit*>(u"posSearch"_s);
            break;
        case Field::productsSearch:
            openOnly(u"/products"_s);
            line = page()->findChild<ProductsTable*>()->findChild<SearchField*>();
            break;
        case Field::settingsText:
            openOnly(u"/settings"_s);
            line = firstEditableLine(page());
            break;
        case Field::adjustmentQuantity:
        case Field::adjustmentReason: {
            // The arguments make the inventory screen open the adjustment form for the stored
            // product, so no button is clicked here.
            router().clearAndGo(u"/inventory"_s,
                {{u"productId"_s, m_product.id}, {u"productName"_s, m_product.name},
                    {u"action"_s, u"adjust"_s}});
            StockAdjustmentForm* form = nullptr;
            // The page may be missing during the change of route and the form may come later, so
            // each poll starts again from page().
            test::waitFor([&] {
                form = page() ? page()->findChild<StockAdjustmentForm*>() : nullptr;
                auto* quantity = form ? form->findChild<QuantityField*>() : nullptr;
                return quantity && quantity->isVisible();
            });
            for (LabeledField* labeled : form->findChildren<LabeledField*>()) {
                const bool isQuantity = qobject_cast<QuantityField*>(labeled) != nullptr;
                // The two flags are equal for the quantity field when that is wanted, and for the
                // other labelled fields when the reason is wanted. Among several visible matches
                // the last one wins.
                if (isQuantity == (field == Field::adjustmentQuantity) && labeled->isVisible()) {
                    line = labeled->lineEdit();
                }
            }
            break;
        }
        case Field::expenseForm:
            openOnly(u"/expenses"_s);
            clickButton(trKey(u"expenses.addExpense"_s));
            line = firstEditableLine(shownDialog<ExpenseDialog>());
            break;
        case Field::customerForm:
            openOnly(u"/customers"_s);
            clickButton(trKey(u"customers.newCustomer"_s));
            line = firstEditableLine(shownDialog<CustomerFormDialog>());
            break;
        case Field::noField: {
            openOnly(u"/pos"_s);
            MainLayout* frame = page();
            frame->activateWindow();
            // Asks for the focus again at each poll, since the window may become active only after
            // the first request.
            EXPECT_TRUE(test::waitFor([frame] {
                frame->setFocus(Qt::OtherFocusReason);
                test::drainEvents();
                return QApplication::focusWidget() == frame;
            }));
            // Null is the proper result for this case, unlike the recorded failure below.
            return nullptr;
        }
        }
        if (!line) {
            ADD_FAILURE() << "no field";
            return nullptr;
        }
        line->activateWindow();
        // Removes prefilled text, because the tests compare the whole content of the field with
        // what they typed.
        line->clear();
        // A field of the screen may take the focus once it is shown (the count asks for it).
        EXPECT_TRUE(test::waitFor([line] {
            line->setFocus(Qt::OtherFocusReason);
            test::drainEvents();
            return QApplication::focusWidget() == line;
        }));
        return line;
    }

    Product m_product;
};

TEST_F(TypingTest, EveryCharacterTypedIntoAFieldArrivesInOrderAtAnySpeed)
{
    struct Case {
        Field field;
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {Field::tillSearch, "till search", u"crisps"_s},
        {Field::productsSearch, "products search", u"crisps"_s},
        {Field::settingsText, "settings", u"corner shop"_s},
        {Field::adjustmentQuantity, "adjustment quantity", u"24.5"_s},
        {Field::adjustmentReason, "adjustment reason", u"delivery arrived"_s},
        {Field::expenseForm, "expense form", u"rent paid"_s},
        {Field::customerForm, "customer form", u"Mona Adel"_s},
    };
    for (const Case& c : cases) {
        // The screen is opened anew for each gap, so the 7 cases and 4 gaps make 28 independent
        // rounds.
        for (int gapMs : {30, 60, 100, 150}) {
            QLineEdit* line = focus(c.field);
            ASSERT_NE(line, nullptr) << c.name;
            typeWithRealGaps(c.text, gapMs);
            EXPECT_EQ(line->text(), c.text) << c.name << " at " << gapMs << " ms";
        }
    }
}

TEST_F(TypingTest, AFastBurstEndedByEnterIsOneScanWhereScansAreTakenAndTypingElsewhere)
{
    auto& scanner = services().get<ScannerInputService>();
    QStringList codes;
    QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner,
        [&codes](const QString& code) { codes << code; });
    const QString code = u"4006381333931"_s;

    struct Case {
        Field field;
        const char* name;
        bool scan;
    };
    // `scan` tells what the same keys must turn into: one reported code, or plain text in the
    // focused field.
    const Case cases[] = {
        {Field::tillSearch, "till search", true},
        {Field::productsSearch, "products search", true},
        {Field::noField, "no field", true},
        {Field::settingsText, "settings", false},
        {Field::adjustmentReason, "adjustment reason", false},
    };
    for (const Case& c : cases) {
        QLineEdit* line = focus(c.field);
        // Cleared only after the screen is open, so that nothing reported on the way counts for
        // this case.
        codes.clear();
        {
            // The burst's 15 ms steps on a clock of the test's, so that a slow machine cannot
            // stretch them into typing.
            test::ScopedFakeClock clock;
            // A full second on the fake clock sets the first key apart from earlier input.
            clock->advanceMs(1000);
            for (QChar ch : code) {
                // 13 digits at 15 ms each put Enter 195 ms after the first key on the fake clock.
                pressKey(keyOf(ch), QString(ch));
                clock->advanceMs(15);
            }
            pressKey(Qt::Key_Return, u"\r"_s);
        }
        // The fake clock is out of scope by now; this real wait gives keys that were held back
        // time to reach the field.
        QTest::qWait(int(ScannerInputService::kBurstGapMs) * 2);
        if (c.scan) {
            // Comparing with a list of one also catches a code that is reported twice or in
            // pieces.
            EXPECT_EQ(codes, QStringList{code}) << c.name;
        } else {
            EXPECT_TRUE(codes.isEmpty()) << c.name;
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), code) << c.name;
        }
    }
}

} // namespace
} // namespace zavod
