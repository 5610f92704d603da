/*
 * Checks that Debouncer holds an action back for its window and that a newer action replaces the
 * waiting one. Cancelling or destroying the debouncer drops what waits, and an action may queue
 * another from inside its own run.
 */
#include "core/debouncer.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace std::chrono_literals;

TEST(Debouncer, ABurstRunsOnceWithTheLastAction)
{
    // A wide window, so that a loaded machine cannot stretch the burst beyond it.
    Debouncer debouncer(250ms);
    QList<int> runs;
    // The calls come about 10 ms apart, so 1 and 2 are replaced while they wait and only 3 is
    // appended.
    for (int i = 1; i <= 3; ++i) {
        debouncer.run([&runs, i] { runs.append(i); });
        test::spinEventLoop(10);
    }
    EXPECT_TRUE(debouncer.isPending());
    ASSERT_TRUE(test::waitFor([&debouncer] { return !debouncer.isPending(); }));
    EXPECT_EQ(runs, QList<int>{3});
    EXPECT_FALSE(debouncer.isPending());
}

TEST(Debouncer, CancelAndDestructionDropThePendingAction)
{
    int runs = 0;
    Debouncer cancelled(20ms);
    cancelled.run([&runs] { ++runs; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    auto destroyed = std::make_unique<Debouncer>(20ms);
    destroyed->run([&runs] { ++runs; });
    destroyed.reset();
    // Four times the window, enough for a surviving action to show itself.
    test::spinEventLoop(80);
    EXPECT_EQ(runs, 0);
}

TEST(Debouncer, AnActionMayStartTheNextWait)
{
    Debouncer debouncer(15ms);
    int runs = 0;
    // Captures itself by reference, so it must outlive the waits; the second run makes the count 2
    // and queues nothing.
    std::function<void()> again = [&] {
        if (++runs < 2) {
            debouncer.run(again);
        }
    };
    debouncer.run(again);
    ASSERT_TRUE(test::waitFor([&] { return runs == 2 && !debouncer.isPending(); }));
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace zavod
