#include "core/scanner_input_service.h"
#include "core/ui/scanner_key_filter.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

void typeKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void typeBurst(QWidget* target, test::FakeClock& clock, const QString& code)
{
    for (QChar c : code) {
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
    ScannerKeyFilter filter(&window, scanner);
    window.show();
    field->setFocus();

    typeBurst(field, *clock, u"4006381333931"_s);
    EXPECT_EQ(field->text(), u"4"_s);
    EXPECT_EQ(codes, QStringList{u"4006381333931"_s});

    // A person typing slowly keeps every character.
    field->clear();
    for (QChar c : u"12ab"_s) {
        clock->advanceMs(200);
        typeKey(field, c.toUpper().unicode(), QString(c));
    }
    EXPECT_EQ(field->text(), u"12ab"_s);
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
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    typeBurst(field, *clock, u"98765"_s);
    EXPECT_EQ(field->text(), u"98765"_s);
    EXPECT_EQ(codes, 0);
}

} // namespace
} // namespace zavod
