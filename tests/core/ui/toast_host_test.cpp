/*
 * Drives a ToastHost through its queue and checks where toasts rest, in which order they come, how
 * long they stay and which ones are withdrawn. Notifications enter through show(), or through the
 * notify functions once a host is installed; one is current and the others count as pending. A
 * toast is a window of its own laid over m_window, so positions are checked in window coordinates
 * and on the screen. Slides take time, so the tests move the queue on with a click, dismissCurrent
 * or withdrawErrors and then wait for the new state.
 */
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/ui/toast_host.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Slides take a few milliseconds and stays a hundredth of their real length.
constexpr ToastTiming kQuick{5, 0.01};
// Toasts stay for their full length, so the test decides when they go.
constexpr ToastTiming kManual{5, 1.0};

// Gives each test a fresh, visible 800 by 600 window for the host to work over. A test may destroy
// it early, as resetting an empty pointer in TearDown does nothing.
class ToastHostTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
    }

    void TearDown() override
    {
        // The window goes while the environment set up by the base class still stands.
        m_window.reset();
        TempHomeTest::TearDown();
    }

    // findChildren follows object parentage, not what is drawn inside what, so it also finds
    // toasts that are windows of their own, as long as they descend from m_window. Hidden ones are
    // left out.
    QList<ToastWidget*> visibleToasts() const
    {
        QList<ToastWidget*> out;
        for (ToastWidget* toast : m_window->findChildren<ToastWidget*>()) {
            if (toast->isVisible()) {
                out.append(toast);
            }
        }
        return out;
    }

    // Waits until the current toast has slid in and rests at its place, its own window lying
    // exactly there over the window.
    bool settles(const ToastHost& host, QSize windowSize, bool atTop = false) const
    {
        // The toast's height depends on its texts, so the resting place is worked out anew from
        // the actual height at each poll. Having no current toast, as may happen between two of
        // them, just means waiting on.
        return test::waitFor([&] {
            ToastWidget* toast = host.currentToast();
            if (!toast || !toast->isVisible()) {
                return false;
            }
            const QRect rest = atTop ? ToastHost::restingGeometryAtTop(windowSize, toast->height())
                                     : ToastHost::restingGeometry(windowSize, toast->height());
            // The host's own idea of the place and the real position of the toast's window are
            // both compared, so a toast window left behind by the host's bookkeeping is noticed.
            return host.currentGeometry() == rest
                && toast->geometry() == QRect(m_window->mapToGlobal(rest.topLeft()), rest.size());
        });
    }

    // The window as a person sees it: the toast's own window painted over it where it lies.
    QImage screen(const ToastHost& host) const
    {
        // Grabbing the window does not include the toast, as that is a separate window, so it is
        // painted on afterwards.
        QImage shot = m_window->grab().toImage();
        if (ToastWidget* toast = host.currentToast()) {
            QPainter painter(&shot);
            // The mask is in the toast's own coordinates and has to be moved to the toast's place
            // in the window before it can clip there.
            painter.setClipRegion(toast->mask().translated(host.currentGeometry().topLeft()));
            painter.drawPixmap(host.currentGeometry().topLeft(), toast->grab());
        }
        return shot;
    }

    static void click(QWidget* widget)
    {
        // Events go to the widget's centre. The last button argument is the state after the event:
        // the left button is held on the press and none is on the release.
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(ToastHostTest, NarrowWindowsGetAFullWidthToastAndWideOnesA420PixelOne)
{
    struct Case {
        int windowWidth;
        QRect expected;
    };
    // With a margin of 16 on each side, a window of 300 leaves 300 - 32 = 268. At 452 exactly 420
    // fit, and from there on the width stays and the left edge moves: 453 - 16 - 420 = 17. The top
    // is 600 - 16 - 80 = 504 throughout.
    const Case cases[] = {
        {300, QRect(16, 504, 268, 80)},
        {452, QRect(16, 504, 420, 80)},
        {453, QRect(17, 504, 420, 80)},
        {800, QRect(364, 504, 420, 80)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToastHost::restingGeometry(QSize(c.windowWidth, 600), 80), c.expected) << c.windowWidth;
    }

    ToastHost host(m_window.get(), kManual);
    host.show({NotificationKind::info, u"Saved"_s, u"The product was saved"_s});
    // The same toast lives through all four sizes, so the host has to follow each resize, both
    // across the 452 limit and back.
    for (const int width : {452, 453, 300, 1280}) {
        m_window->resize(width, 600);
        ASSERT_TRUE(settles(host, m_window->size())) << width;
        const QRect at = host.currentGeometry();
        // QRect's right() and bottom() name the last pixel inside, hence the extra 1.
        EXPECT_EQ(at.right(), width - 16 - 1);
        EXPECT_EQ(at.bottom(), 600 - 16 - 1);
        EXPECT_EQ(at.width(), width > 452 ? 420 : width - 32);
    }
}

TEST_F(ToastHostTest, QueuedNotificationsAppearOneAtATimeInOrder)
{
    // The quick timing turns the 2500 ms stay of a success into 25 ms, so three toasts pass well
    // within the limit of the wait.
    ToastHost host(m_window.get(), kQuick);
    const QString titles[] = {u"First"_s, u"Second"_s, u"Third"_s};
    for (const QString& title : titles) {
        host.show({NotificationKind::success, title, u"message"_s});
    }
    QStringList seen;
    ASSERT_TRUE(test::waitFor(
        [&] {
            if (visibleToasts().size() > 1) {
                ADD_FAILURE() << "two toasts at once";
            }
            if (ToastWidget* toast = host.currentToast()) {
                // The same toast is seen on many polls, so a title is noted only when it differs
                // from the last one. This works because the three titles differ.
                if (seen.isEmpty() || seen.last() != toast->notification().title) {
                    seen.append(toast->notification().title);
                }
            }
            // The third toast also has to leave before the wait ends, so the queue is known to run
            // empty.
            return seen.size() == 3 && !host.currentToast();
        },
        std::chrono::milliseconds(3000)));
    EXPECT_EQ(seen, (QStringList{u"First"_s, u"Second"_s, u"Third"_s}));
    EXPECT_EQ(host.pendingCount(), 0);
}

TEST_F(ToastHostTest, EachToastStaysForItsKindsDurationUnlessClicked)
{
    ToastHost host(m_window.get(), kManual);
    host.show({NotificationKind::error, u"Payment"_s, u"Amount is required"_s});
    host.show({NotificationKind::success, u"Saved"_s, QString()});
    // The toast being shown is not counted as pending.
    EXPECT_EQ(host.pendingCount(), 1);
    EXPECT_EQ(host.currentHoldMs(), 4000);
    ASSERT_TRUE(settles(host, m_window->size()));

    // The error would stay for 4000 ms; the click lets the next one in without waiting that long.
    click(host.currentToast());
    // Checks for a current toast before reading its title, since there may be none while one gives
    // way to the next.
    ASSERT_TRUE(test::waitFor(
        [&] { return host.currentToast() && host.currentToast()->notification().title == u"Saved"_s; }));
    EXPECT_EQ(host.currentHoldMs(), 2500);
    EXPECT_EQ(host.pendingCount(), 0);
    ASSERT_TRUE(settles(host, m_window->size()));
    // The clicked toast has to be out of sight by now, not just replaced as the current one.
    EXPECT_EQ(visibleToasts().size(), 1);
}

TEST_F(ToastHostTest, ToastsShowTheirKindAndTextsInWhiteAsPlainText)
{
    ToastHost host(m_window.get(), kManual);
    // The message carries markup on purpose. A label left to detect the format itself would show
    // "Milk" in bold and drop the tags.
    host.show({NotificationKind::warning, u"Stock"_s, u"<b>Milk</b> is low"_s});
    ASSERT_TRUE(settles(host, m_window->size()));
    ToastWidget* toast = host.currentToast();
    EXPECT_EQ(toast->background(), QColor(u"#9A5B00"_s));

    const QList<QLabel*> labels = toast->findChildren<QLabel*>();
    // The title is found first and the message second; the checks below rely on that order.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), u"Stock"_s);
    EXPECT_EQ(labels[0]->font().pixelSize(), 16);
    EXPECT_EQ(labels[0]->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(labels[1]->text(), u"<b>Milk</b> is low"_s);
    EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels[1]->font().pixelSize(), 14);
    EXPECT_EQ(labels[1]->font().weight(), QFont::Light);

    // The padding shows the kind's colour.
    const QImage shot = toast->grab().toImage();
    // The grabbed image is in device pixels while the widget's size is in logical ones, so
    // positions are scaled. At a ratio of 2, the 6 below becomes 12.
    const qreal ratio = shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(int(6 * ratio), int(toast->height() / 2 * ratio)), QColor(u"#9A5B00"_s));
}

TEST_F(ToastHostTest, RightToLeftWindowsPutTheIconAfterTheTexts)
{
    // Set before the host creates a toast, which then has to take up the window's direction.
    m_window->setLayoutDirection(Qt::RightToLeft);
    ToastHost host(m_window.get(), kManual);
    host.show({NotificationKind::info, u"معلومة"_s, u"تم الحفظ"_s});
    ASSERT_TRUE(settles(host, m_window->size()));
    ToastWidget* toast = host.currentToast();
    EXPECT_EQ(toast->layoutDirection(), Qt::RightToLeft);
    QWidget* icon = nullptr;
    for (QWidget* child : toast->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The labels are ruled out by type, so what remains among the direct children is taken as
        // the icon. If none remains, the assertion below stops the test before the pointer is
        // used.
        if (!qobject_cast<QLabel*>(child)) {
            icon = child;
        }
    }
    ASSERT_NE(icon, nullptr);
    const QLabel* title = toast->findChildren<QLabel*>().first();
    // Right-to-left reading starts at the right, so the icon has the larger x and ends 16 pixels
    // from the toast's right edge.
    EXPECT_GT(icon->geometry().left(), title->geometry().right());
    EXPECT_EQ(icon->geometry().right(), toast->width() - 16 - 1);
}

TEST_F(ToastHostTest, InstalledHostReceivesNotificationsAndOutlivesItsWindow)
{
    // From here on the free notify functions reach this host, so the test need not call show()
    // itself.
    ToastHost& host = ToastHost::install(*m_window);
    notifyInfo(u"Hello"_s, u"there"_s);
    // No wait comes before this check: a notification becomes the current toast within the call
    // when nothing else is shown.
    ASSERT_NE(host.currentToast(), nullptr);
    EXPECT_EQ(host.currentToast()->notification().title, u"Hello"_s);

    // The host is not used again after this. A notification that comes without a window must still
    // leave a trace, and that is the log line checked below.
    m_window.reset();
    // Capturing starts just before the late warning, so that line is the only one expected, and at
    // info level although it is a warning.
    test::ScopedLogCapture log;
    notifyWarning(u"Late"_s, u"no window"_s);
    EXPECT_EQ(log.texts(QtInfoMsg), (QList<QString>{u"Notify: Late \u2014 no window"_s}));
}

TEST_F(ToastHostTest, ToastsFloatAboveAnOpenModalDialogWithoutTakingItsFocus)
{
    m_window->activateWindow();
    QDialog dialog(m_window.get());
    dialog.setModal(true);
    dialog.resize(600, 500);
    auto* name = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    name->setFocus();
    // Focus and modality settle through the event loop, so the toast is shown only once the dialog
    // is really the active modal one.
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeModalWidget() == &dialog; }));

    ToastHost host(m_window.get(), kManual);
    host.show({NotificationKind::error, u"New user"_s, u"Username \"anna\" is already taken"_s});
    // The dialog lies where the toast would rest at the bottom: it rests at the top instead.
    ASSERT_TRUE(settles(host, m_window->size(), true));
    ToastWidget* toast = host.currentToast();

    // Its own window, not a child drawn inside the page behind the dialog, and one that the window
    // system keeps above the others.
    EXPECT_TRUE(toast->isWindow());
    EXPECT_NE(toast->windowHandle(), m_window->windowHandle());
    EXPECT_NE(toast->windowHandle(), dialog.windowHandle());
    EXPECT_EQ(toast->windowType(), Qt::ToolTip);
    EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating));
    // Floating above the dialog must not take the toast outside the main window.
    EXPECT_TRUE(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()).contains(toast->geometry()));

    // The dialog keeps the keyboard, and the toast still answers a click.
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(QApplication::focusWidget(), name);
    click(toast);
    EXPECT_TRUE(test::waitFor([&] { return !host.currentToast(); }));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ToastHostTest, AToastKeepsOffTheButtonsAtTheBottomOfAnOpenDialog)
{
    m_window->resize(1024, 768);
    m_window->activateWindow();
    ToastHost host(m_window.get(), kManual);
    // This toast is already at rest at the bottom when the dialog opens, so the host has to move
    // it while it is shown.
    host.show({NotificationKind::error, u"Payment"_s, u"Enter an amount"_s});
    ASSERT_TRUE(settles(host, m_window->size()));
    EXPECT_FALSE(host.atTop());

    // A dialog centred over the window, its action buttons along its bottom edge.
    QDialog dialog(m_window.get());
    dialog.setModal(true);
    auto* pay = new QLineEdit(&dialog);
    dialog.resize(560, 600);
    pay->setGeometry(300, 540, 240, 40);
    dialog.show();
    // The dialog starts at 232, 84 in the window and reaches to x 792 and y 684. A toast 80 pixels
    // high at the bottom would start at 588, 768 - 16 - 80 = 672, and so cover the dialog's lower
    // right corner.
    dialog.move(m_window->mapToGlobal(QPoint((1024 - 560) / 2, (768 - 600) / 2)));
    dialog.activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeModalWidget() == &dialog; }));
    ASSERT_TRUE(test::waitFor([&] { return host.atTop(); }));
    ASSERT_TRUE(settles(host, m_window->size(), true));
    // Brought into the window's coordinates, as currentGeometry() is in those and the field's
    // position is relative to the dialog.
    const QRect button(m_window->mapFromGlobal(pay->mapToGlobal(QPoint(0, 0))), pay->size());
    EXPECT_FALSE(host.currentGeometry().intersects(button));

    // The next toast while the dialog is open comes in at the top too, and once the dialog has
    // gone the bottom is free again.
    host.dismissCurrent();
    host.show({NotificationKind::info, u"Shift"_s, u"The shift was opened"_s});
    ASSERT_TRUE(test::waitFor(
        [&] { return host.currentToast() && host.currentToast()->notification().title == u"Shift"_s; }));
    ASSERT_TRUE(settles(host, m_window->size(), true));
    // The toast on show stays the same; only its place changes, back to the bottom.
    dialog.close();
    m_window->activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_TRUE(test::waitFor([&] { return !host.atTop(); }));
    EXPECT_TRUE(settles(host, m_window->size()));
}

TEST_F(ToastHostTest, AnErrorIsWithdrawnOnceItsTopicSucceedsAndOthersStay)
{
    ToastHost host(m_window.get(), kManual);
    // The fourth value is the topic, by which withdrawErrors finds its errors. The titles play no
    // part in that: the success below shares title and topic with the withdrawn errors and still
    // stays.
    host.show({NotificationKind::error, u"Void"_s, u"Enter a reason"_s, u"void@1"_s});
    host.show({NotificationKind::error, u"Stock"_s, u"Count refused"_s, u"count@2"_s});
    host.show({NotificationKind::error, u"Void"_s, u"Enter a reason"_s, u"void@1"_s});
    host.show({NotificationKind::success, u"Void"_s, u"Voided"_s, u"void@1"_s});
    ASSERT_TRUE(settles(host, m_window->size()));
    ASSERT_EQ(host.pendingCount(), 3);

    // The shown error and the waiting one about the same topic go; the other topic's error and
    // the success stay, in their order.
    host.withdrawErrors(u"void@1"_s);
    // Of the three waiting, only the "void@1" error is gone, which leaves the stock error and the
    // success. No event loop has run yet, so the next toast has not been taken from the queue.
    EXPECT_EQ(host.pendingCount(), 2);
    ASSERT_TRUE(test::waitFor(
        [&] { return host.currentToast() && host.currentToast()->notification().title == u"Stock"_s; }));
    // Neither a topic with no errors left nor an empty topic may touch the stock error now on
    // show.
    host.withdrawErrors(u"void@1"_s);
    host.withdrawErrors(QString());
    EXPECT_EQ(host.currentToast()->notification().title, u"Stock"_s);
    host.dismissCurrent();
    // Tells the success by its kind, since its title "Void" is also that of the withdrawn errors.
    ASSERT_TRUE(test::waitFor([&] {
        return host.currentToast() && host.currentToast()->notification().kind == NotificationKind::success;
    }));
    EXPECT_EQ(host.pendingCount(), 0);
}

TEST_F(ToastHostTest, ErrorsShownWhileATopicIsOpenCarryIt)
{
    ToastHost& host = ToastHost::install(*m_window);
    {
        // Topics nest by scope: the inner one is current while it lives, and when its block ends
        // the outer one is current again. So "Checkout" goes out under checkout@2, and "Form"
        // under form@1.
        const NotificationTopic outer(u"form@1"_s);
        {
            const NotificationTopic inner(u"checkout@2"_s);
            notifyError(u"Checkout"_s, u"Add a payment"_s);
            EXPECT_EQ(NotificationTopic::current(), u"checkout@2"_s);
        }
        notifyError(u"Form"_s, u"Name taken"_s);
        notifyWarning(u"Print"_s, u"No printer"_s);
        // Withdraws the errors under form@1. The printer warning was sent under the same topic but
        // is not an error, so it stays in the queue.
        outer.succeeded();
    }
    EXPECT_TRUE(NotificationTopic::current().isEmpty());
    // The form's error went with its success; the checkout's error and the warning stay.
    ASSERT_TRUE(settles(host, m_window->size()));
    EXPECT_EQ(host.currentToast()->notification().message, u"Add a payment"_s);
    // Three notifications were sent: the checkout error is shown, the form error was withdrawn,
    // and the warning is the one left waiting.
    EXPECT_EQ(host.pendingCount(), 1);
    // The free function has to reach the installed host just as the notify functions do.
    withdrawErrors(u"checkout@2"_s);
    ASSERT_TRUE(test::waitFor(
        [&] { return host.currentToast() && host.currentToast()->notification().title == u"Print"_s; }));
}

TEST_F(ToastHostTest, SlidingToastsAreCutOffAtTheWindowsBottomEdge)
{
    // A slow slide, so that a loaded machine still paints frames between its two ends.
    ToastHost host(m_window.get(), ToastTiming{2500, 1.0});
    host.show({NotificationKind::info, u"Shift"_s, u"The shift was opened"_s});
    // The toast is current from the moment show() returns, long before it reaches its place, so
    // the pointer can be kept for the whole slide.
    ToastWidget* toast = host.currentToast();
    ASSERT_NE(toast, nullptr);
    bool sawPart = false;
    ASSERT_TRUE(test::waitFor(
        [&] {
            const QRect at = host.currentGeometry();
            if (toast->isVisible()) {
                const QRect shown = toast->mask().boundingRect();
                // The mask is in the toast's coordinates, so adding the toast's top gives the last
                // visible row in the window. That row may be at most height - 1.
                EXPECT_LE(at.top() + shown.bottom(), m_window->height() - 1);
                // Remembers whether any poll caught the toast partly cut off. Without it, a toast
                // that simply jumped to its place would pass.
                sawPart = sawPart || shown.height() < toast->height();
            }
            return at == ToastHost::restingGeometry(m_window->size(), toast->height());
        },
        std::chrono::milliseconds(20000)));
    EXPECT_TRUE(sawPart);
}

// Renders the four kinds as they come one after another, for looking at by eye:
// ZAVOD_TOAST_SHOT=/tmp/toasts.png writes the picture.
TEST_F(ToastHostTest, FourKindsRenderInQueueOrder)
{
    m_window->resize(640, 220);
    ToastHost host(m_window.get(), kManual);
    host.show({NotificationKind::success, u"Sale completed"_s, u"Receipt 000123 was printed"_s});
    host.show({NotificationKind::error, u"Payment"_s, u"Amount is required"_s});
    host.show({NotificationKind::info, u"Shift"_s, u"The shift was opened at 09:30 AM"_s});
    host.show({NotificationKind::warning, u"Stock"_s, u"Milk 1 l is running low (3 left)"_s});

    // In the order in which the four were queued: success, error, info, warning.
    const QColor expected[]
        = {QColor(u"#2E7D32"_s), QColor(u"#C62828"_s), QColor(u"#27272A"_s), QColor(u"#9A5B00"_s)};
    QList<QImage> frames;
    for (const QColor& colour : expected) {
        ASSERT_TRUE(settles(host, m_window->size()));
        ToastWidget* toast = host.currentToast();
        EXPECT_EQ(toast->background(), colour);
        frames.append(screen(host));
        host.dismissCurrent();
        // The current toast changes to the next one or, after the last, to none; both end the
        // wait. Going on sooner would let the next round look at the old toast.
        ASSERT_TRUE(test::waitFor([&] { return host.currentToast() != toast; }));
    }

    const QByteArray path = qgetenv("ZAVOD_TOAST_SHOT");
    // The checks above are the whole test in a normal run; a picture is written only when asked
    // for.
    if (path.isEmpty()) {
        return;
    }
    // The window keeps its size throughout, so each frame is as large as the first and they can be
    // stacked by its height.
    const QSize frame = frames.first().size();
    QImage sheet(frame.width(), frame.height() * int(frames.size()), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < frames.size(); ++i) {
        painter.drawImage(0, i * frame.height(), frames[i]);
        painter.setPen(Qt::gray);
        painter.drawLine(0, i * frame.height(), frame.width(), i * frame.height());
    }
    // The painter has to let go of the sheet before it is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromLocal8Bit(path)));
}

} // namespace
} // namespace zavod
