/*
 * Checks the café's chips, badges and two question dialogs as real widgets. Chips and badges are
 * compared with the label, colour and glyph functions and with literal texts, and their variants
 * with each other by size hint. The dialogs are driven through coroutines: a helper starts the
 * question and writes the result into an Answer, while the test clicks and types in the dialog it
 * finds under the window. Events have to be drained after a question starts and again after it is
 * closed, before the result is read.
 */
#include "cafe/order_status_display.h"
#include "cafe/ui/cancel_reason_dialog.h"
#include "cafe/ui/status_badges.h"
#include "cafe/ui/unsaved_cart_dialog.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "support/ui/ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The flag is needed because an empty value is itself a result: closing the question without
// choosing gives nullopt, which looks the same as no answer yet.
template <typename T> struct Answer {
    bool done = false;
    std::optional<T> value;
};

// Runs up to its first wait and then returns to the test. Callers drop the task, and QCoro lets
// the coroutine carry on without it, so the Answer behind `out` must live until the dialog has
// closed.
QCoro::Task<> askReason(QWidget* parent, Answer<QString>* out)
{
    out->value = co_await askCancelReason(parent);
    out->done = true;
}

QCoro::Task<> askUnsaved(QWidget* parent, int lines, Answer<UnsavedSaleChoice>* out)
{
    // The value is stored before the flag, so `done` means that it can be read.
    out->value = co_await unsavedCartDialog(lines, parent);
    out->done = true;
}

class CafeWidgetsTest : public test::WindowTest { };

TEST_F(CafeWidgetsTest, TypeChipsReadTheirLabelWithAnOptionalSuffixAndUnknownTypesLookLikeTakeaway)
{
    struct Case {
        QString type;
        QString suffix;
        QString text;
        QString colour;
        IconGlyph glyph;
    };
    // The last row is a type with no translation: its label is the bare key, while colour and
    // glyph are those of takeaway. Where a suffix is given, a middle dot joins it to the label,
    // and an empty suffix leaves no dot behind.
    const Case cases[] = {
        {u"dine_in"_s, u"T5"_s, u"Dine-in \u00B7 T5"_s, u"#00796b"_s, IconGlyph::serviceBell},
        {u"dine_in"_s, QString(), u"Dine-in"_s, u"#00796b"_s, IconGlyph::serviceBell},
        {u"delivery"_s, QString(), u"Delivery"_s, u"#3949ab"_s, IconGlyph::truck},
        {u"takeaway"_s, u"#0012"_s, u"Takeaway \u00B7 #0012"_s, u"#795548"_s, IconGlyph::shoppingBag},
        {u"catering"_s, QString(), u"cafe.orderType.catering"_s, u"#795548"_s, IconGlyph::shoppingBag},
    };
    for (const Case& c : cases) {
        const std::string name = (c.type + u'/' + c.suffix).toStdString();
        EXPECT_EQ(orderTypeLabel(c.type), trKey(u"cafe.orderType."_s + c.type)) << name;
        EXPECT_EQ(orderTypeColor(c.type).name(), c.colour) << name;
        EXPECT_EQ(orderTypeGlyph(c.type), c.glyph) << name;
        // Size must not change the wording, so both variants are held to the same text.
        for (const bool large : {false, true}) {
            const OrderTypeChip chip(c.type, c.suffix, large);
            EXPECT_EQ(chip.text(), c.text) << name;
        }
    }
    // The large chip is the bigger one.
    const OrderTypeChip small(u"dine_in"_s, u"T5"_s, false);
    const OrderTypeChip large(u"dine_in"_s, u"T5"_s, true);
    EXPECT_GT(large.sizeHint().height(), small.sizeHint().height());
    EXPECT_GT(large.sizeHint().width(), small.sizeHint().width());
}

TEST_F(CafeWidgetsTest, StatusBadgesCarryTheLabelColourAndIconOfTheirStatus)
{
    for (const QString& status : {u"open"_s, u"bill_requested"_s, u"billed"_s, u"closed"_s, u"cancelled"_s}) {
        // The badges are created without a parent, so the test has to own them.
        std::unique_ptr<OrderStatusBadge> compact(orderStatusBadge(status, true));
        std::unique_ptr<OrderStatusBadge> full(orderStatusBadge(status, false));
        EXPECT_EQ(compact->label(), orderStatusLabel(status)) << status.toStdString();
        EXPECT_EQ(full->label(), orderStatusLabel(status)) << status.toStdString();
        EXPECT_LT(compact->sizeHint().height(), full->sizeHint().height()) << status.toStdString();
    }
    const std::pair<TableStatus, QString> tables[] = {
        {TableStatus::available, u"Available"_s},
        {TableStatus::occupied, u"Occupied"_s},
        {TableStatus::billRequested, u"Bill requested"_s},
        {TableStatus::waitingBill, u"Awaiting payment"_s},
    };
    for (const auto& [status, english] : tables) {
        std::unique_ptr<OrderStatusBadge> badge(tableStatusBadge(status));
        EXPECT_EQ(badge->label(), tableStatusLabel(status));
        // The literal text is checked as well, because the line above would still pass if badge
        // and label function shared the same wrong wording.
        EXPECT_EQ(badge->label(), english);
        // With its icon the badge is wider than the same compact badge without one.
        OrderStatusBadge plain(tableStatusLabel(status), tableStatusColor(status));
        // Made compact so that only the icon differs: equal heights then show that the table badge
        // is compact too, and the extra width comes from its icon.
        plain.setCompact(true);
        EXPECT_GT(badge->sizeHint().width(), plain.sizeHint().width()) << english.toStdString();
        EXPECT_EQ(badge->sizeHint().height(), plain.sizeHint().height()) << english.toStdString();
    }
}

TEST_F(CafeWidgetsTest, TheCancelReasonStaysOpenOnBlanksAndGivesTheTrimmedReason)
{
    Answer<QString> answer;
    // Returns while the question is still open; the drain that follows lets the dialog appear
    // before it is looked up.
    askReason(m_window.get(), &answer);
    test::drainEvents();
    auto* dialog = m_window->findChild<CancelReasonDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), trKey(u"tables.cancelOrder"_s));
    EXPECT_EQ(dialog->reasonField()->width(), CancelReasonDialog::kFieldWidth);
    // The field should take the focus by itself, so that a reason can be typed without a click.
    // Focus may arrive a little later, hence the wait.
    ASSERT_TRUE(test::waitFor([&] { return dialog->focusWidget() == dialog->reasonField()->lineEdit(); }));

    // Blanks, by the button and by Enter, and a click on the dimmed window: still open.
    dialog->reasonField()->setText(u"   "_s);
    dialog->cancelOrderButton()->click();
    QTest::keyClick(dialog->reasonField()->lineEdit(), Qt::Key_Return);
    ASSERT_NE(dialog->scrim(), nullptr);
    QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer.done);

    // The three blanks set earlier are still in the field, so the typed text adds to them.
    // Trimming leaves "Guest left", with the space between the words kept.
    QTest::keyClicks(dialog->reasonField()->lineEdit(), u"  Guest left  "_s);
    QTest::keyClick(dialog->reasonField()->lineEdit(), Qt::Key_Return);
    test::drainEvents();
    ASSERT_TRUE(answer.done);
    EXPECT_EQ(answer.value, u"Guest left"_s);
    // The dialog and its field are gone once it answered.
    EXPECT_TRUE(test::waitFor([this] { return !m_window->findChild<CancelReasonDialog*>(); }));
}

TEST_F(CafeWidgetsTest, KeepingTheOrderGivesNoReason)
{
    const std::pair<const char*, std::function<void(CancelReasonDialog*)>> ways[] = {
        {"keep button", [](CancelReasonDialog* d) { d->keepButton()->click(); }},
        {"escape", [](CancelReasonDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
    };
    for (const auto& [name, close] : ways) {
        Answer<QString> answer;
        askReason(m_window.get(), &answer);
        test::drainEvents();
        auto* dialog = m_window->findChild<CancelReasonDialog*>();
        ASSERT_NE(dialog, nullptr) << name;
        // With a reason already typed, the empty result below shows that closing this way drops
        // the text.
        dialog->reasonField()->setText(u"Typed, then kept"_s);
        close(dialog);
        test::drainEvents();
        ASSERT_TRUE(answer.done) << name;
        EXPECT_EQ(answer.value, std::nullopt) << name;
        // The old dialog must be gone before the next round, or findChild could return it in place
        // of the new one.
        ASSERT_TRUE(test::waitFor([this] { return !m_window->findChild<CancelReasonDialog*>(); })) << name;
    }
}

TEST_F(CafeWidgetsTest, TheUnsavedCartQuestionGivesSaveDiscardOrNothing)
{
    const std::pair<const char*, std::function<void(UnsavedCartDialog*)>> closers[] = {
        {"save", [](UnsavedCartDialog* d) { d->saveButton()->click(); }},
        {"discard", [](UnsavedCartDialog* d) { d->discardButton()->click(); }},
        {"cancel", [](UnsavedCartDialog* d) { d->cancelButton()->click(); }},
        {"escape", [](UnsavedCartDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
    };
    // Matched to the closers by index: save, discard, then cancel and Escape, which both give no
    // choice. A new way to close needs an entry at the same place here and a higher loop bound.
    const std::optional<UnsavedSaleChoice> expected[]
        = {UnsavedSaleChoice::save, UnsavedSaleChoice::discard, std::nullopt, std::nullopt};
    for (int i = 0; i < 4; ++i) {
        const auto& [name, close] = closers[i];
        Answer<UnsavedSaleChoice> answer;
        askUnsaved(m_window.get(), 3, &answer);
        test::drainEvents();
        auto* dialog = m_window->findChild<UnsavedCartDialog*>();
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->windowTitle(), trKey(u"pos.cafe.unsavedTitle"_s));
        auto* message = dialog->findChild<QLabel*>(u"unsavedCartMessage"_s);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), trKey(u"pos.cafe.unsavedMessage"_s, {{u"count"_s, u"3"_s}}));
        // Not covered by the line above: if the translation lost its count placeholder, both sides
        // there would still be equal, but neither would contain the 3.
        EXPECT_TRUE(message->text().contains(u"3"_s));
        EXPECT_EQ(dialog->cancelButton()->text(), trKey(u"pos.cancel"_s));

        // A click on the dimmed window changes nothing.
        ASSERT_NE(dialog->scrim(), nullptr);
        // Unlike Escape, a click beside the dialog must not count as an answer, so a stray click
        // can't decide about the three unsaved lines.
        QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
        test::drainEvents();
        // Fatal, because the closer below needs a dialog that is still open.
        ASSERT_TRUE(dialog->isVisible()) << name;
        EXPECT_FALSE(answer.done) << name;

        close(dialog);
        test::drainEvents();
        ASSERT_TRUE(answer.done) << name;
        EXPECT_EQ(answer.value, expected[i]) << name;
        ASSERT_TRUE(test::waitFor([this] { return !m_window->findChild<UnsavedCartDialog*>(); })) << name;
    }
}

} // namespace
} // namespace zavod
