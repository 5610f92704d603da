/*
 * Tests the page frame in shown windows: where panel, header and body sit in both directions,
 * which widget has the focus on opening, which routes carry the frame, and how a scanner's burst
 * of keys is told from typing. Some tests build a frame of their own with makeFrame, others go
 * through the router and the fixture's main window. Keys are sent directly to the focused widget,
 * and a fake clock sets the time between them, so the scan test does not depend on the speed of
 * the machine.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/scanner_key_filter.h"
#include "nav_fixture.h"
#include "navigation/ui/current_user_chip.h"
#include "navigation/ui/page_header.h"
#include "navigation/ui/side_navigation.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class MainLayoutTest : public test::NavTest {
protected:
    // A frame with a text field and a button in its body, in a shown window of its own.
    struct Frame {
        // Owns the whole widget tree; the raw pointers below lead into it and are valid only while
        // it lives.
        std::unique_ptr<QWidget> window;
        MainLayout* layout = nullptr;
        QLineEdit* field = nullptr;
        QPushButton* button = nullptr;
    };

    static Frame makeFrame(QList<QWidget*> actions = {})
    {
        Frame f;
        f.window = std::make_unique<QWidget>();
        f.window->resize(1100, 700);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        f.field = new QLineEdit(body);
        f.button = new QPushButton(u"Press"_s, body);
        column->addWidget(f.field);
        column->addWidget(f.button);
        f.layout = new MainLayout(u"Stock count"_s, body, std::move(actions), f.window.get());
        (new QVBoxLayout(f.window.get()))->addWidget(f.layout);
        f.window->setContentsMargins(0, 0, 0, 0);
        // A layout starts with margins from the style. At zero the frame fills the whole window.
        f.window->layout()->setContentsMargins(0, 0, 0, 0);
        f.window->show();
        // Layout and focus changes may still be queued after show(), and the tests measure both at
        // once.
        test::drainEvents();
        return f;
    }

    // Press and release of one key, delivered where the platform would: the window's focus widget.
    static bool typeKey(QWidget* window, int key, const QString& text)
    {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
        // Qt offers an ignored press to the parents in turn, so false means that no widget up to
        // the window took it. The release is not reported.
        return press.isAccepted();
    }

    static void typeAtSpeed(QWidget* window, test::FakeClock& clock, const QString& text, int gapMs)
    {
        for (QChar c : text) {
            // Qt's key codes for digits and Latin letters equal the upper-case character: 'a' is
            // sent as Key_A (0x41) with the text "a". The clock also moves after the last
            // character, so a key typed next comes one gap later.
            typeKey(window, c.toUpper().unicode(), QString(c));
            clock.advanceMs(gapMs);
        }
    }

    // Mapped instead of read from geometry(), which is relative to the direct parent and would
    // mislead for a widget nested deeper in the header.
    static QRect inHeader(const QWidget* widget, const PageHeader* header)
    {
        return QRect(widget->mapTo(header, QPoint(0, 0)), widget->size());
    }
};

TEST_F(MainLayoutTest, HeaderHoldsTitleActionsAndTheSignedInUsersChip)
{
    auto* first = new QPushButton(u"Import"_s);
    auto* second = new QPushButton(u"Add product"_s);
    Frame f = makeFrame({first, second});
    const PageHeader* header = f.layout->header();
    const CurrentUserChip* chip = header->userChip();
    EXPECT_EQ(f.layout->title(), u"Stock count"_s);
    EXPECT_EQ(header->height(), PageHeader::kHeight);
    EXPECT_TRUE(chip->text().isEmpty());
    EXPECT_EQ(chip->sizeHint(), QSize(0, 0));

    signInAs(UserRole::owner);
    test::drainEvents();
    EXPECT_EQ(chip->text(), u"Administrator · Owner"_s);
    ASSERT_GT(chip->width(), 0);

    const QRect a = inHeader(first, header);
    const QRect b = inHeader(second, header);
    const QRect c = inHeader(chip, header);
    const QRect title = inHeader(header->findChild<QWidget*>(u"pageTitle"_s), header);
    EXPECT_EQ(title.left(), PageHeader::kInset);
    EXPECT_LT(a.left(), b.left());
    // QRect::right() is the last pixel inside, hence the - 1: a button at 100 that is 50 wide has
    // right() 149, and a neighbour at 158 leaves a gap of 158 - 149 - 1 = 8.
    EXPECT_EQ(b.left() - a.right() - 1, PageHeader::kSpacing);
    EXPECT_EQ(c.left() - b.right() - 1, PageHeader::kSpacing);
    EXPECT_EQ(header->width() - c.right() - 1, PageHeader::kInset);
    // The frame's order: panel at the start, then header, divider and body.
    EXPECT_EQ(f.layout->navigation()->x(), 0);
    EXPECT_EQ(header->x(), f.layout->navigation()->width());
    // The extra pixel is the divider.
    EXPECT_EQ(f.layout->body()->y(), header->height() + 1);

    // The role text follows the language.
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    EXPECT_EQ(chip->text(), u"Administrator · "_s + trKey(u"core.role.owner"_s));
    // Guards the check above, which would also pass if the Arabic text fell back to English.
    EXPECT_NE(trKey(u"core.role.owner"_s), u"Owner"_s);
}

TEST_F(MainLayoutTest, InArabicThePanelSitsOnTheRight)
{
    useLook(ThemeBrightness::light, u"ar"_s);
    signInAs(UserRole::owner);
    Frame f = makeFrame();
    // The last pixel column of the frame: 1099 when it is 1100 wide.
    EXPECT_EQ(f.layout->navigation()->geometry().right(), f.layout->width() - 1);
    EXPECT_LT(f.layout->body()->geometry().right(), f.layout->navigation()->x());
}

TEST_F(MainLayoutTest, ThePageTakesTheFocusWhenItOpens)
{
    signInAs(UserRole::owner);
    // A field that asks for the focus as soon as it is shown.
    Frame f = makeFrame();
    EXPECT_EQ(f.window->focusWidget(), f.layout);

    const MainLayout* opened = openOnly(u"/dashboard"_s);
    EXPECT_EQ(window().focusWidget(), opened);
}

TEST_F(MainLayoutTest, EverySignedInScreenHasTheFrameAndTheMainWindowHasTheScannerFilter)
{
    signInAs(UserRole::owner);
    EXPECT_EQ(openOnly(u"/login"_s), nullptr);
    for (const char* path : {"/dashboard", "/pos", "/tables", "/sales-history", "/waiters", "/settings"}) {
        // No events are drained here, so the new screen has to be in place when replace() returns.
        router().replace(QString::fromLatin1(path));
        ASSERT_NE(page(), nullptr) << path;
        EXPECT_EQ(page()->navigation()->selectedRoute(), QString::fromLatin1(path));
    }
    EXPECT_EQ(page()->title(), u"Settings"_s);
    EXPECT_TRUE(ScannerKeyFilter::watches(&window()));
}

TEST_F(MainLayoutTest, AScanIsReadOnceWhereverTheFocusIsAndNeverReachesTheFocusedField)
{
    test::ScopedFakeClock clock;
    auto& scanner = services().get<ScannerInputService>();
    QStringList codes;
    QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner,
        [&codes](const QString& code) { codes << code; });
    const QString code = u"4006381333931"_s;

    enum class Focus { field, button, page };
    struct Case {
        bool filter; // the main window's filter, as the root application installs it
        Focus focus;
        const char* name;
    };
    const Case cases[] = {
        {true, Focus::field, "filter, field"},
        {true, Focus::button, "filter, button"},
        {true, Focus::page, "filter, page"},
        {false, Focus::button, "no filter, button"},
        {false, Focus::page, "no filter, page"},
    };
    for (const Case& c : cases) {
        codes.clear();
        Frame f = makeFrame();
        // As the till's search: a field that looks codes up takes scans.
        ScannerKeyFilter::markScanField(f.field);
        // Declared after the frame, so it is destroyed before the window it was given.
        std::unique_ptr<ScannerKeyFilter> filter;
        if (c.filter) {
            filter = std::make_unique<ScannerKeyFilter>(f.window.get(), scanner);
        }
        QWidget* focus = c.focus == Focus::field ? static_cast<QWidget*>(f.field)
            : c.focus == Focus::button           ? static_cast<QWidget*>(f.button)
                                                 : static_cast<QWidget*>(f.layout);
        focus->setFocus();
        // Keys go to whatever has the focus, so a refused setFocus() would quietly test another
        // case.
        ASSERT_EQ(f.window->focusWidget(), focus) << c.name;

        // A second of silence keeps this burst apart from the keys of the case before.
        clock->advanceMs(1000);
        // Thirteen digits 15 ms apart, with Enter following 15 ms after the last.
        typeAtSpeed(f.window.get(), *clock, code, 15);
        const bool enterTaken = typeKey(f.window.get(), Qt::Key_Return, u"\r"_s);
        // The whole list is compared, so a scan read twice, by filter and frame, fails just like
        // one that is missed.
        EXPECT_EQ(codes, QStringList{code}) << c.name;
        EXPECT_TRUE(enterTaken) << c.name;
        if (c.focus == Focus::field) {
            // The first character goes out before the burst is recognisable.
            EXPECT_EQ(f.field->text(), u"4"_s) << c.name;
        }

        // A person typing: every key goes on its way, and nothing is read as a code.
        codes.clear();
        // Removes the "4" that the scan may have left; the text would otherwise come out as
        // "412ab".
        f.field->clear();
        f.field->setFocus();
        clock->advanceMs(1000);
        typeAtSpeed(f.window.get(), *clock, u"12ab"_s, 200);
        EXPECT_EQ(f.field->text(), u"12ab"_s) << c.name;
        // With the frame itself focused, a lone key must stay unaccepted, the opposite of the
        // Enter that ended the scan.
        f.layout->setFocus();
        clock->advanceMs(1000);
        EXPECT_FALSE(typeKey(f.window.get(), Qt::Key_X, u"x"_s)) << c.name;
        // Covers both the slow typing and the lone key, as the list was last cleared before them.
        EXPECT_TRUE(codes.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace zavod
