/*
 * Checks how a barcode scanner, which types like a keyboard, is told apart from a person by the
 * time between keys. A fake clock is moved forward by hand before a key is passed to handleKey,
 * whose result says whether the key was held back from the focused field. A fast burst ended by
 * Enter comes out as one code through a signal; keys held for a burst that proves to be no code
 * come back through another.
 */
#include "core/scanner_input_service.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One step of a key sequence: wait `afterMs`, then press the key.
struct Step {
    // Counted from the previous step, not from the start. The last field is the result handleKey
    // must return: true if the key must not reach the field.
    qint64 afterMs;
    ScanKey key;
    bool consumed;
};

ScanKey down(const char* text)
{
    return {ScanKey::Kind::down, false, QString::fromLatin1(text)};
}
ScanKey enter()
{
    // The flag marks the key as Enter, which is what completes a code.
    return {ScanKey::Kind::down, true, u"\r"_s};
}
ScanKey shift()
{
    // A press without text, as a modifier key sends. It must neither add a character nor end the
    // burst.
    return {ScanKey::Kind::down, false, QString()};
}
ScanKey repeat(const char* text)
{
    return {ScanKey::Kind::repeat, false, QString::fromLatin1(text)};
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    QStringList codes;
    bool paused = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario. It prints the name instead of the raw bytes of the object.
void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

class ScannerTimingTest : public ::testing::TestWithParam<Scenario> { };

TEST_P(ScannerTimingTest, ConsumesAndEmitsAsExpected)
{
    const Scenario& scenario = GetParam();
    // Declared before the scanner, so the fake clock is in place when the scanner is made and is
    // still there when it is destroyed.
    test::ScopedFakeClock clock;
    ScannerInputService scanner;
    if (scenario.paused) {
        scanner.holdPause();
    }
    QStringList codes;
    QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner,
        [&codes](const QString& code) { codes << code; });
    int index = 0;
    for (const Step& step : scenario.steps) {
        // Time moves before the key is handled, so the step's wait is the gap the scanner
        // measures.
        clock->advanceMs(step.afterMs);
        EXPECT_EQ(scanner.handleKey(step.key), step.consumed) << "step " << index;
        ++index;
    }
    EXPECT_EQ(codes, scenario.codes);
}

// The first key passes because nothing yet shows that a burst has begun; the next ones are held if
// they follow in under 100 ms, and exactly 100 ms is too slow. A code needs at least four
// characters. After a key repeat the count starts again: "3" passes as a new first key, "4" is
// held, and Enter finds only two characters. The names become parts of test names, so they must be
// unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Bursts, ScannerTimingTest,
    ::testing::Values(Scenario{"FastBurstIsOneCodeAndOnlyItsFirstKeyPasses",
                          {{500, down("1"), false}, {20, down("2"), true}, {20, down("3"), true},
                              {20, down("4"), true}, {20, enter(), true}},
                          {u"1234"_s}},
        Scenario{"ThreeCharactersAreTooShort",
            {{500, down("1"), false}, {20, down("2"), true}, {20, down("3"), true}, {20, enter(), false}},
            {}},
        Scenario{"HumanTypingPassesEveryKey",
            {{500, down("1"), false}, {150, down("2"), false}, {150, down("3"), false},
                {150, down("4"), false}, {150, enter(), false}},
            {}},
        Scenario{"AGapOfExactly100msIsTooSlow",
            {{500, down("1"), false}, {20, down("2"), true}, {20, down("3"), true}, {20, down("4"), true},
                {100, enter(), false}},
            {}},
        Scenario{"ShiftInsideABurstDoesNotBreakIt",
            {{500, down("A"), false}, {10, shift(), false}, {10, down("B"), true}, {20, down("c"), true},
                {20, down("d"), true}, {20, enter(), true}},
            {u"ABcd"_s}},
        Scenario{"AKeyRepeatDiscardsTheBuffer",
            {{500, down("1"), false}, {20, down("2"), true}, {20, repeat("2"), false}, {20, down("3"), false},
                {20, down("4"), true}, {20, enter(), false}},
            {}},
        Scenario{"PausedLetsEveryKeyThrough",
            {{500, down("1"), false}, {20, down("2"), false}, {20, down("3"), false}, {20, down("4"), false},
                {20, enter(), false}},
            {}, true}),
    [](const ::testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

// A burst that ends as no code gives back every key it held, in order, before the key that ended
// it goes on; one that ends as a code gives back nothing.
TEST(ScannerInputService, HeldKeysComeBackInOrderWhenTheBurstIsNoCode)
{
    // A key without text that acts on the field itself. If the held characters came back after it,
    // it would delete the wrong one.
    ScanKey backspace;
    backspace.endsBurst = true;
    enum class Action { key, pause };
    struct Case {
        const char* name;
        std::vector<Step> steps; // after "a", "b", "c", "d" 20 ms apart
        Action action = Action::key;
        QString released;
    };
    // "a" is missing from the released text because it had already passed as the first key. Shift
    // alone releases nothing, so the burst can still end as a code in that row.
    const Case cases[] = {
        {"a slow key", {{100, down("e"), false}}, Action::key, u"bcd"_s},
        {"a key repeat", {{20, repeat("d"), false}}, Action::key, u"bcd"_s},
        {"a key that acts on the field", {{20, backspace, false}}, Action::key, u"bcd"_s},
        {"shift goes on", {{20, shift(), false}, {20, enter(), true}}, Action::key, QString()},
        {"a code", {{20, enter(), true}}, Action::key, QString()},
        {"a dialog opens", {}, Action::pause, u"bcd"_s},
    };
    for (const Case& c : cases) {
        test::ScopedFakeClock clock;
        ScannerInputService scanner;
        QString released;
        int keysSeen = 0;
        // Stays at -1 if nothing is released; otherwise it keeps how many keys had been sent when
        // the signal came.
        int seenAtRelease = -1;
        QObject::connect(
            &scanner, &ScannerInputService::heldKeysReleased, &scanner, [&](const QList<ScanKey>& keys) {
                seenAtRelease = keysSeen;
                for (const ScanKey& key : keys) {
                    released += key.text;
                }
            });
        // The first key comes after a long pause so that it starts a burst; the others follow at
        // scanner speed.
        qint64 wait = 500;
        for (const char* ch : {"a", "b", "c", "d"}) {
            clock->advanceMs(wait);
            wait = 20;
            ++keysSeen;
            scanner.handleKey(down(ch));
        }
        for (const Step& step : c.steps) {
            clock->advanceMs(step.afterMs);
            // Counted before the key is handled, so a release from inside the fifth call is seen
            // as 5, and one that came before that key as 4.
            ++keysSeen;
            EXPECT_EQ(scanner.handleKey(step.key), step.consumed) << c.name;
        }
        if (c.action == Action::pause) {
            // Pausing has to give the keys back by itself, as no further key may come. Only four
            // keys have been sent here, so the count of 5 below is checked just for rows that end
            // with a key.
            scanner.holdPause();
        }
        EXPECT_EQ(released, c.released) << c.name;
        if (!c.released.isEmpty() && c.action == Action::key) {
            // Handed back while the ending key was being looked at, before it went on.
            EXPECT_EQ(seenAtRelease, 5) << c.name;
        }
    }
}

TEST(ScannerInputService, ContinuousModeDropsRepeatsWithinASecondOfTheLastRead)
{
    struct Case {
        bool continuous;
        std::vector<qint64> readsAtMs;
        int emitted;
    };
    // A read ends 40 ms after it starts, with Enter. In the first row the reads end at 40, 640 and
    // 1540 ms: the third is 1500 ms after the one emitted but only 900 ms after the dropped one,
    // so it is dropped too. In the second row the gap is 1200 ms, long enough for the same code to
    // count again.
    const Case cases[] = {
        {true, {0, 600, 1500}, 1}, // each repeat moves the window on
        {true, {0, 1200}, 2},
        {false, {0, 600, 1500}, 3},
    };
    for (const Case& c : cases) {
        test::ScopedFakeClock clock;
        ScannerInputService scanner;
        scanner.continuousMode = c.continuous;
        int emitted = 0;
        QObject::connect(&scanner, &ScannerInputService::codeScanned, &scanner, [&emitted] { ++emitted; });
        qint64 now = 0; // milliseconds since the first read began
        for (qint64 readAt : c.readsAtMs) {
            // The keys of the previous read have already moved the clock by 40 ms. For a read at
            // 600 ms only 560 ms are left to wait.
            clock->advanceMs(readAt - now);
            now = readAt;
            for (const char* ch : {"9", "8", "7", "6"}) {
                scanner.handleKey(down(ch));
                clock->advanceMs(10);
                now += 10;
            }
            scanner.handleKey(enter());
        }
        EXPECT_EQ(emitted, c.emitted) << "continuous=" << c.continuous;
    }
}

TEST(ScannerInputService, PrintableCharacterIgnoresControlKeys)
{
    EXPECT_EQ(ScannerInputService::printableCharacterOf(down("a")), u"a"_s);
    EXPECT_TRUE(ScannerInputService::printableCharacterOf(down("\t")).isEmpty());
    // Delete is 0x7f, above the printable ASCII range, so a check that only refuses values below
    // the space would accept it. Tab and Escape lie below.
    EXPECT_TRUE(ScannerInputService::printableCharacterOf(down("\x7f")).isEmpty());
    EXPECT_TRUE(ScannerInputService::printableCharacterOf(down("\x1b")).isEmpty());
}

} // namespace
} // namespace zavod
