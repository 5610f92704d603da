/*
 * Checks which ways of closing a yes-or-no question count as yes, how the window behind it is
 * dimmed, and how the dialog's shape, labels and colours come out. The window tests go through
 * `open`, which starts the `ask` coroutine, lets the event loop show the dialog and looks it up
 * below the test window. `ask` stays suspended until the dialog closes and then writes into an
 * `Answer` on the test's stack, so a test has to end its dialog and drain events before that
 * `Answer` goes. The label and colour tests build `ConfirmDialog` directly, without showing it.
 */
#include "core/ui/accent_gradient_fill.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "support/ui/ui_fixture.h"

#include <QTest>

#include <functional>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// `value` starts as true, so an expected false has to come from the dialog's answer. `done` tells
// an answered question from one that is still open.
struct Answer {
    bool done = false;
    bool value = true;
};

// The task starts running at the call and goes on after the caller drops it, so `out` must outlive
// the dialog.
QCoro::Task<> ask(QWidget* parent, ConfirmRequest request, Answer* out)
{
    out->value = co_await showConfirmDialog(parent, std::move(request));
    out->done = true;
}

ConfirmRequest deactivate(bool danger = true)
{
    return ConfirmRequest{
        u"Deactivate product?"_s, u"It will no longer be sold."_s, u"Deactivate"_s, std::nullopt, danger};
}

class ConfirmDialogTest : public test::WindowTest {
protected:
    ConfirmDialog* open(Answer* answer)
    {
        ask(m_window.get(), deactivate(), answer);
        test::drainEvents();
        // Null when no dialog came up, which is why the tests assert on it before use.
        return m_window->findChild<ConfirmDialog*>();
    }
};

struct CloseCase {
    const char* name;
    // Takes the owning pointer by reference so that a case can destroy the window itself.
    std::function<void(ConfirmDialog*, std::unique_ptr<QWidget>&)> close;
    bool expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfirmDialogClose : public ConfirmDialogTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(ConfirmDialogClose, AnswersTrueOnlyForTheConfirmButton)
{
    Answer answer;
    ConfirmDialog* dialog = open(&answer);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // In the windowDestroyed case the dialog goes with its parent window, so from here on the test
    // reads `answer` and leaves `dialog` alone.
    GetParam().close(dialog, m_window);
    test::drainEvents();
    ASSERT_TRUE(answer.done);
    EXPECT_EQ(answer.value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConfirmDialogClose,
    ::testing::Values(
        CloseCase{"confirmButton", [](ConfirmDialog* d, auto&) { d->confirmButton()->click(); }, true},
        CloseCase{"cancelButton", [](ConfirmDialog* d, auto&) { d->cancelButton()->click(); }, false},
        CloseCase{"escape", [](ConfirmDialog* d, auto&) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        CloseCase{"closedByTheSystem", [](ConfirmDialog* d, auto&) { d->close(); }, false},
        CloseCase{"windowDestroyed", [](ConfirmDialog*, auto& window) { window.reset(); }, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ConfirmDialogTest, ClickOnTheDimmedWindowLeavesTheDialogOpen)
{
    Answer answer;
    ConfirmDialog* dialog = open(&answer);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->scrim(), nullptr);
    EXPECT_TRUE(dialog->scrim()->isVisible());
    // Through the window system, as a user's click arrives, and straight at the layer too.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(20, 20));
    test::drainEvents();
    EXPECT_FALSE(answer.done);
    EXPECT_TRUE(dialog->isVisible());
    dialog->cancelButton()->click();
    test::drainEvents();
    EXPECT_TRUE(answer.done);
    EXPECT_FALSE(answer.value);
    // Asking for a plain QWidget matches any child, so this passes when neither the dialog nor its
    // layer is left in the window.
    EXPECT_EQ(m_window->findChild<QWidget*>(), nullptr) << "the dimming layer is removed with the dialog";
}

// Without a compositor a translucent window shows black where the card leaves off: the window
// is cut to the card's rounded shape.
TEST_F(ConfirmDialogTest, TheDialogWindowIsCutToItsRoundedCard)
{
    Answer answer;
    ConfirmDialog* dialog = open(&answer);
    ASSERT_NE(dialog, nullptr);
    const QRegion shape = dialog->mask();
    ASSERT_FALSE(shape.isEmpty());
    const QRect card = dialog->rect();
    EXPECT_FALSE(shape.contains(card.topLeft()));
    // QRect's bottomRight is the last pixel inside the rectangle, so it is missing from the mask
    // because the corner is cut, not because it lies outside.
    EXPECT_FALSE(shape.contains(card.bottomRight()));
    EXPECT_TRUE(shape.contains(card.center()));
    // The middle of the top edge stays in: the corners are cut, not the whole border.
    EXPECT_TRUE(shape.contains(QPoint(card.center().x(), card.top())));
    // Ends the question while `answer` still exists, since the waiting coroutine writes to it.
    dialog->cancelButton()->click();
    test::drainEvents();
}

struct LabelCase {
    const char* language;
    QString cancel;
};

// Test names and failure messages show the case by its name.
void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.language;
}

class ConfirmDialogLabels : public test::UiTest, public ::testing::WithParamInterface<LabelCase> { };

TEST_P(ConfirmDialogLabels, CancelLabelDefaultsToTheTranslation)
{
    // The language has to be set before the dialog is built, as the label is read straight after
    // construction.
    useLook(ThemeBrightness::light, QString::fromLatin1(GetParam().language));
    ConfirmDialog dialog(deactivate(), std::nullopt, nullptr);
    EXPECT_EQ(dialog.cancelButton()->text(), GetParam().cancel);
    ConfirmRequest own = deactivate();
    own.cancelLabel = u"Keep"_s;
    ConfirmDialog custom(own, std::nullopt, nullptr);
    EXPECT_EQ(custom.cancelButton()->text(), u"Keep"_s);
}

INSTANTIATE_TEST_SUITE_P(Languages, ConfirmDialogLabels,
    ::testing::Values(LabelCase{"en", u"Cancel"_s}, LabelCase{"ar", u"إلغاء"_s}),
    [](const auto& param) { return std::string(param.param.language); });

TEST_F(ConfirmDialogTest, DangerousQuestionsConfirmInTheErrorColourOthersInTheBrandLook)
{
    for (ThemeBrightness brightness : {ThemeBrightness::light, ThemeBrightness::dark}) {
        useLook(brightness, u"en"_s);
        // Fetched anew on each pass, after `useLook`, so the expected colours belong to the
        // brightness under test.
        const AppTheme& theme = activeTheme();
        ConfirmDialog danger(deactivate(true), std::nullopt, nullptr);
        EXPECT_EQ(danger.confirmButton()->variant(), AppButtonVariant::danger);
        EXPECT_EQ(danger.confirmButton()->fillColor(), theme.scheme.error);
        EXPECT_EQ(danger.confirmButton()->contentColor(), theme.scheme.onError);
        ConfirmDialog plain(deactivate(false), std::nullopt, nullptr);
        EXPECT_TRUE(AccentGradientFill::appliesTo(plain.confirmButton()->fillColor()));
        EXPECT_EQ(plain.confirmButton()->contentColor(), QColor(Qt::white));
    }
}

} // namespace
} // namespace zavod
