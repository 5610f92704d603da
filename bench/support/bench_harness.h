#pragma once

// Timing of one measure: ours against its baseline, each program printing one BENCH line per
// measure in the form the benchmark script collects.
#include "data/connection.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace zavod::bench {

struct MeasureOptions {
    // Samples taken of each side; the median of them is reported.
    int samples = 21;
    // Each side is run this often before the samples, so caches are warm for both. Zero skips
    // the warm-up: for a measure so slow that one round is all a program can afford, once the
    // work before it has warmed what it reads. The samples are then taken as given, without the
    // budget, which has no warm-up round to go by.
    int warmups = 1;
    // When above zero, slow measures take fewer samples (never under minSamples) so that one
    // program stays short: samples = budgetMs / the time of one warm-up round. With minSamples
    // at most 1, a warm-up round longer than the budget is itself the one sample.
    double budgetMs = 0;
    int minSamples = 5;
    // A measure that runs its work n times reports per-run figures with divisor n.
    double divisor = 1.0;
    // Runs untimed before each run of ours: what a flow needs in place without being part of it
    // (the lines in the cart before pay is pressed, say) is set up and left to settle here.
    std::function<void()> beforeOurs{};
    // Runs untimed after each run of ours: a flow timed to its first visible answer lets the rest
    // of its work settle here, so that it neither counts nor slows the next sample.
    std::function<void()> afterOurs{};
};

double elapsedMs(const std::function<void()>& work);
double median(std::vector<double> values);

// Ours and the baseline take turns, each going first every other time, so that a busy moment of
// the machine or a warm cache favours neither. Prints
//   BENCH <name> median_ms=<x> baseline_ms=<y> ratio=<x/y>
void measure(const std::string& name, const std::function<void()>& ours,
    const std::function<void()>& baseline, const MeasureOptions& options = {});
// Prints that line for medians taken elsewhere, for a measure whose samples the harness cannot
// time one by one (each inside an event loop, say).
void printMeasure(const std::string& name, double oursMs, double baselineMs);

// Two ways of our own doing one job (two query plans, two sizes, two inputs), timed by turns as
// above. Neither is a baseline, so the line is no BENCH line:
//   COMPARE <name> first_ms=<x> second_ms=<y> factor=<x/y>
void compareOurs(const std::string& name, const std::function<void()>& first,
    const std::function<void()>& second, const MeasureOptions& options = {});

// Ours alone, without a baseline: warm-ups, then the median of the samples. Prints
//   BENCH <name> median_ms=<x>
void measureOurs(
    const std::string& name, const std::function<void()>& work, const MeasureOptions& options = {});

// Stops the program when the two sides disagree: a baseline that reads other rows measures nothing.
void require(bool same, const std::string& what);

// The plan lines of a statement, as EXPLAIN QUERY PLAN gives them.
QStringList planOf(Connection& c, const QString& sql, const SqlArgs& args = {});
// Prints "PLAN <name>" and the plan lines below it.
void printPlan(Connection& c, const std::string& name, const QString& sql, const SqlArgs& args = {});

// Runs a benchmark body inside a core application and turns an exception into exit status 1.
int runMain(int argc, char** argv, const std::function<int()>& body);
// The same for a program that made its own (GUI or widget) application first.
int runGuarded(const std::function<int()>& body);

} // namespace zavod::bench
