/*
 * Sends key events to line edits and checks what ScannerKeyFilter lets through to the field and
 * what ScannerInputService reports as a code. Each test puts a fake clock in place before it
 * builds the service and the filter, then makes the gaps between keys by advancing that clock: 15
 * or 20 ms within a burst, 200 ms for a slow key. The text left in the field and the codes emitted
 * are checked together, since a key that is swallowed without a code would be lost input.
 */
#include "core/scanner_input_service.h"
#include "core/ui/scanner_key_filter.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// sendEvent delivers synchronously and still runs event filters, so the effect of a key can be
// checked as soon as this returns, without running the event loop.
void typeKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The clock moves on after every character, so Enter also comes 15 ms after the last one: a
// 13-digit code takes 13 * 15 = 195 ms from its first key to Enter.
void typeBurst(QWidget* target, test::FakeClock& clock, const QString& code)
{
    for (QChar c : code) {
        // Qt's key codes for letters are the upper case ones, so 'c' is sent as Qt::Key_C with the
        // text "c"; digits stay as they are.
        typeKey(target, c.toUpper().unicode(), QString(c));
        clock.advanceMs(15);
    }
    typeKey(target, Qt::Key_Return, u"\r"_s);
}

TEST(ScannerKeyFilter, FastBurstIntoAFocusedFieldLeavesOnlyItsFirstCharacter)
{
    test::ScopedFakeClock clock;
    ScannerInputService scanner;
    QStringList codes;
    QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner,
        [&codes](const QString& code) { codes << code; });

    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    ScannerKeyFilter::markScannerRegion(&window);
    ScannerKeyFilter::markScanField(field);
    ScannerKeyFilter filter(&window, scanner);
    window.show();
    field->setFocus();

    typeBurst(field, *clock, u"4006381333931"_s);
    // The first key cannot yet be told from typing, so it goes into the field at once. The other
    // twelve are kept out of it, and the reported code still has all thirteen digits.
    EXPECT_EQ(field->text(), u"4"_s);
    EXPECT_EQ(codes, QStringList{u"4006381333931"_s});

    // A person typing slowly keeps every character.
    field->clear();
    for (QChar c : u"12ab"_s) {
        // The clock moves before the key here, so the first character is 200 ms away from the
        // Enter of the scan before it as well.
        clock->advanceMs(200);
        typeKey(field, c.toUpper().unicode(), QString(c));
    }
    EXPECT_EQ(field->text(), u"12ab"_s);
}

// What a focused field holds after a fast burst that no Enter closes, and after one that Enter
// closes, with the field taking scans or not, and with keys that act on the field in the burst.
TEST(ScannerKeyFilter, ABurstThatIsNoScanReachesTheFocusedFieldWholeAndInOrder)
{
    enum class Ending { quiet, slowKey, backspace, enter };
    struct Case {
        const char* name;
        bool scanField;
        Ending ending;
        QString text; // what the field holds afterwards
        int codes;
    };
    // The Backspace case shows why order matters: "crisps" minus its last letter is "crisp". Had
    // Backspace overtaken the characters still held back, it would have removed the "c" already in
    // the field and left "risps".
    const Case cases[] = {
        {"scan field, goes quiet", true, Ending::quiet, u"crisps"_s, 0},
        {"scan field, then a slow key", true, Ending::slowKey, u"crispsx"_s, 0},
        {"scan field, Backspace in the burst", true, Ending::backspace, u"crisp"_s, 0},
        {"plain field, goes quiet", false, Ending::quiet, u"crisps"_s, 0},
        {"plain field, closed by Enter", false, Ending::enter, u"crisps"_s, 0},
        {"scan field, closed by Enter", true, Ending::enter, u"c"_s, 1},
    };
    for (const Case& c : cases) {
        test::ScopedFakeClock clock;
        ScannerInputService scanner;
        int codes = 0;
        QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner, [&codes] { ++codes; });
        QWidget window;
        auto* field = new QLineEdit(&window);
        // Shares the region with the first field, so text that went to the wrong field would show
        // up here.
        auto* other = new QLineEdit(&window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(other);
        ScannerKeyFilter::markScannerRegion(&window);
        if (c.scanField) {
            ScannerKeyFilter::markScanField(field);
        }
        ScannerKeyFilter filter(&window, scanner);
        window.show();
        window.activateWindow();
        field->setFocus();

        // A second of silence keeps the first key from counting as part of anything earlier.
        clock->advanceMs(1000);
        for (QChar ch : u"crisps"_s) {
            typeKey(field, ch.toUpper().unicode(), QString(ch));
            clock->advanceMs(20);
        }
        switch (c.ending) {
        case Ending::quiet:
            // The detector's own timer, with nothing typed after the burst.
            ASSERT_TRUE(test::waitFor([&] { return field->text() == c.text; })) << c.name;
            break;
        case Ending::slowKey:
            // This gap ends the burst, so what was held back has to arrive before the "x" does.
            clock->advanceMs(200);
            typeKey(field, Qt::Key_X, u"x"_s);
            break;
        case Ending::backspace:
            typeKey(field, Qt::Key_Backspace, u"\b"_s);
            break;
        case Ending::enter:
            typeKey(field, Qt::Key_Return, u"\r"_s);
            break;
        }
        // Only the quiet case waits. After the other endings no event loop runs before these
        // checks, so held characters have to be delivered while the last key itself is being
        // handled.
        EXPECT_EQ(field->text(), c.text) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_TRUE(other->text().isEmpty()) << c.name;
    }
}

TEST(ScannerKeyFilter, KeysOutsideTheSignedInPagesAreLeftAlone)
{
    test::ScopedFakeClock clock;
    ScannerInputService scanner;
    int codes = 0;
    QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner, [&codes] { ++codes; });
    QWidget window; // like the sign-in screen: no page frame around the field
    auto* field = new QLineEdit(&window);
    ScannerKeyFilter filter(&window, scanner);
    window.show();
    field->setFocus();
    typeBurst(field, *clock, u"admin1234"_s);
    EXPECT_EQ(field->text(), u"admin1234"_s);
    EXPECT_EQ(codes, 0);
}

TEST(ScannerKeyFilter, KeysOfOtherWindowsAreLeftAlone)
{
    test::ScopedFakeClock clock;
    ScannerInputService scanner;
    int codes = 0;
    QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner, [&codes] { ++codes; });
    QWidget window;
    ScannerKeyFilter filter(&window, scanner);
    // Without a parent the dialog is a top-level window of its own, outside the one given to the
    // filter.
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    typeBurst(field, *clock, u"98765"_s);
    EXPECT_EQ(field->text(), u"98765"_s);
    EXPECT_EQ(codes, 0);
}

} // namespace
} // namespace zavod
