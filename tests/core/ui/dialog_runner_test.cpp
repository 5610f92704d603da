/*
 * Checks that running a dialog pauses the scanner for as long as a dialog is open, and that the
 * run ends with the right answer however the dialog goes. `start` launches a detached coroutine
 * that awaits `runDialog` and leaves its result in the fixture, with `m_ended` set last. The tests
 * wait for the dialog to be visible, act on it, then wait for `m_ended` before they read the
 * answer or the pause state.
 */
#include "core/async.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/dialog_runner.h"
#include "support/test_environment.h"
#include "support/ui/ui_fixture.h"
#include "support/wait_for.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A dialog with one field, as the dialogs a reader's keystrokes must reach.
class NoteDialog : public QDialog {
public:
    explicit NoteDialog(QWidget* parent)
        : QDialog(parent)
        , m_note(new QLineEdit(this))
    {
    }
    QLineEdit* note() const { return m_note; }

private:
    QLineEdit* m_note;
};

class DialogRunnerTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Registered before a dialog is run. The fixture keeps a plain pointer and relies on the
        // registry to hold the service.
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }

    // Starts the runner on a new dialog; the answer lands in `m_answer` when the run ends.
    QPointer<NoteDialog> start()
    {
        QPointer<NoteDialog> dialog = new NoteDialog(m_window.get());
        // The coroutine takes its state as parameters, not captures: the lambda object is a
        // temporary that dies with this statement, while parameters are copied into the
        // coroutine's frame.
        runDetached(u"test"_s,
            [](QPointer<NoteDialog> shown, std::optional<QString>* answer, bool* ended) -> QCoro::Task<> {
                *answer = co_await runDialog(shown, [](NoteDialog& d, int code) {
                    // Reads the field out of the dialog itself, so it has to run before the dialog
                    // is deleted.
                    return code == QDialog::Accepted ? std::optional(d.note()->text()) : std::nullopt;
                });
                *ended = true;
            }(dialog, &m_answer, &m_ended));
        return dialog;
    }

    ScannerInputService* m_scanner = nullptr;
    std::optional<QString> m_answer;
    bool m_ended = false;
};

TEST_F(DialogRunnerTest, TheScannerWaitsWhileTheDialogIsOpenAndTheAnswerIsReadBeforeItGoes)
{
    QPointer<NoteDialog> dialog = start();
    ASSERT_TRUE(test::waitFor([&] { return dialog && dialog->isVisible(); }));
    EXPECT_TRUE(m_scanner->paused());
    // A reader's fast keys all reach the field: the detector takes none of them.
    for (const QString& key : {u"4"_s, u"0"_s, u"0"_s, u"6"_s}) {
        // False means the scanner did not consume the key. This call does not type into the field,
        // so the text is set separately below.
        EXPECT_FALSE(m_scanner->handleKey(ScanKey{ScanKey::Kind::down, false, key})) << key.toStdString();
    }

    dialog->note()->setText(u"no onions"_s);
    dialog->accept();
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    EXPECT_EQ(m_answer, u"no onions"_s);
    EXPECT_FALSE(m_scanner->paused());
    // The QPointer turns null by itself when the dialog is deleted, so waiting on it is valid
    // after the run.
    EXPECT_TRUE(test::waitFor([&] { return dialog.isNull(); })) << "the dialog is deleted after its run";
}

TEST_F(DialogRunnerTest, ACancelledOrDestroyedDialogGivesNoAnswerAndFreesTheScanner)
{
    QPointer<NoteDialog> cancelled = start();
    ASSERT_TRUE(test::waitFor([&] { return cancelled && cancelled->isVisible(); }));
    cancelled->note()->setText(u"typed, then cancelled"_s);
    cancelled->reject();
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    EXPECT_EQ(m_answer, std::nullopt);
    EXPECT_FALSE(m_scanner->paused());

    // Without this reset the next wait would pass at once on the first run's end, and the
    // left-over answer shows that the second run really writes an empty one.
    m_ended = false;
    m_answer = u"left over"_s;
    QPointer<NoteDialog> destroyed = start();
    ASSERT_TRUE(test::waitFor([&] { return destroyed && destroyed->isVisible(); }));
    // Deleted while its run is still waiting, without accept or reject, so no result code is ever
    // given.
    delete destroyed.data();
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    EXPECT_EQ(m_answer, std::nullopt);
    EXPECT_FALSE(m_scanner->paused());
}

TEST_F(DialogRunnerTest, ADialogOpenedFromAnotherLeavesTheScannerPausedForTheOneStillOpen)
{
    QPointer<NoteDialog> outer = start();
    ASSERT_TRUE(test::waitFor([&] { return outer && outer->isVisible(); }));
    auto* inner = new QDialog(outer);
    bool innerEnded = false;
    runDetached(u"inner"_s, [](QPointer<QDialog> shown, bool* ended) -> QCoro::Task<> {
        co_await runDialog(std::move(shown));
        *ended = true;
    }(inner, &innerEnded));
    ASSERT_TRUE(test::waitFor([&] { return inner->isVisible(); }));
    inner->accept();
    ASSERT_TRUE(test::waitFor([&] { return innerEnded; }));
    // Gives work queued by the inner run's end a chance to happen, so that a late resume of the
    // scanner would be caught.
    test::drainEvents();
    EXPECT_TRUE(m_scanner->paused()) << "the first dialog is still open";

    outer->reject();
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    EXPECT_FALSE(m_scanner->paused());
}

} // namespace
} // namespace zavod
