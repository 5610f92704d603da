#pragma once

#include <chrono>
#include <functional>

namespace zavod::test {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds and answers true, or after `timeout` records a test
// failure saying so and answers false. Use it for whatever a test waits for (a load finishing,
// a window reaching its size) instead of sleeping for a guessed time:
//     ASSERT_TRUE(test::waitFor([&] { return !controller.busy.value(); }));
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s);

// Runs what is already queued and nothing more: posted events (layout and paint requests, queued
// calls), timers that are due, and objects scheduled with deleteLater. Does not wait.
void drainEvents();

} // namespace zavod::test
