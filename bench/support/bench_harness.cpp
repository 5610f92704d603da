/*
 * Times work on a steady clock, reduces the samples to medians and prints each result as one line
 * of text. The paired measures go through timeByTurns, which warms up, settles how many samples
 * the budget allows and then alternates the two sides; measureOurs takes the same steps for a
 * single side. The hooks for preparing and settling run around our side and stay outside its
 * figure. An exception from require or from the work itself ends in runGuarded, which turns it
 * into an exit status.
 */
#include "bench_harness.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace zavod::bench {

using namespace Qt::StringLiterals;

// The steady clock does not jump when the system time is adjusted, so a duration cannot come out
// negative.
double elapsedMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in the order they were taken.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 4, 9 gives mid 2 and (2 + 4) / 2 = 3.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

namespace {

struct Medians {
    double first = 0;
    double second = 0;
};

// With the default 21 samples, at least 5 and a budget of 1000 ms, a warm-up round of 150 ms gives
// 6, made odd as 7; a round of 400 ms gives 2, raised to 5.
int sampleCount(const MeasureOptions& options, double warmMs)
{
    const int samples = std::max(options.samples, 1);
    // Without a warm-up there is no round to size the budget by.
    if (options.budgetMs <= 0 || options.warmups <= 0) {
        return samples;
    }
    // The lower bound is cut to `samples` because std::clamp needs its bounds in order, and the
    // floor of 0.001 keeps a round of zero from dividing. Setting the lowest bit makes the count
    // odd, so the median is a sample really taken.
    return std::clamp(static_cast<int>(options.budgetMs / std::max(warmMs, 0.001)),
               std::min(options.minSamples, samples), samples)
        | 1;
}

// One timed run of ours between its untimed preparation and settling.
double timeOurs(const std::function<void()>& ours, const MeasureOptions& options)
{
    if (options.beforeOurs) {
        options.beforeOurs();
    }
    const double ms = elapsedMs(ours);
    if (options.afterOurs) {
        options.afterOurs();
    }
    return ms;
}

// A measure that may take a single sample, whose warm-up round alone took longer than its whole
// budget, takes that round as its sample: the checks before a measure have already run both
// sides once, and another round of many seconds would add no figure, only time.
bool warmUpIsTheSample(const MeasureOptions& options, double warmMs)
{
    return options.warmups > 0 && options.budgetMs > 0 && options.minSamples <= 1
        && warmMs > options.budgetMs;
}

Medians timeByTurns(
    const std::function<void()>& first, const std::function<void()>& second, const MeasureOptions& options)
{
    double warmMs = 0;
    Medians warm;
    for (int i = 0; i < options.warmups; ++i) {
        warm.first = timeOurs(first, options);
        warm.second = elapsedMs(second);
        // Each round overwrites the one before, so the budget is sized by the last and warmest,
        // with both sides counted together.
        warmMs = warm.first + warm.second;
    }
    if (warmUpIsTheSample(options, warmMs)) {
        // The divisor is applied only here and to the samples; the budget is held against the
        // undivided time of a round.
        return {warm.first / options.divisor, warm.second / options.divisor};
    }
    const int samples = sampleCount(options, warmMs);
    std::vector<double> firstMs;
    std::vector<double> secondMs;
    for (int i = 0; i < samples; ++i) {
        if (i % 2 == 0) {
            firstMs.push_back(timeOurs(first, options) / options.divisor);
            secondMs.push_back(elapsedMs(second) / options.divisor);
        } else {
            secondMs.push_back(elapsedMs(second) / options.divisor);
            firstMs.push_back(timeOurs(first, options) / options.divisor);
        }
    }
    return {median(firstMs), median(secondMs)};
}

} // namespace

void measure(const std::string& name, const std::function<void()>& ours,
    const std::function<void()>& baseline, const MeasureOptions& options)
{
    const auto [x, y] = timeByTurns(ours, baseline, options);
    printMeasure(name, x, y);
}

void printMeasure(const std::string& name, double oursMs, double baselineMs)
{
    // A baseline of zero prints a ratio of 0.00 instead of dividing by it.
    std::printf("BENCH %s median_ms=%.4f baseline_ms=%.4f ratio=%.2f\n", name.c_str(), oursMs, baselineMs,
        baselineMs > 0 ? oursMs / baselineMs : 0.0);
    std::fflush(stdout);
}

void compareOurs(const std::string& name, const std::function<void()>& first,
    const std::function<void()>& second, const MeasureOptions& options)
{
    const auto [x, y] = timeByTurns(first, second, options);
    std::printf(
        "COMPARE %s first_ms=%.4f second_ms=%.4f factor=%.2f\n", name.c_str(), x, y, y > 0 ? x / y : 0.0);
    std::fflush(stdout);
}

void measureOurs(const std::string& name, const std::function<void()>& work, const MeasureOptions& options)
{
    double warmMs = 0;
    for (int i = 0; i < options.warmups; ++i) {
        warmMs = timeOurs(work, options);
    }
    std::vector<double> ms;
    if (warmUpIsTheSample(options, warmMs)) {
        ms.push_back(warmMs / options.divisor);
    }
    // Zero when the warm-up already stands as the sample, which skips the loop below.
    const int samples = ms.empty() ? sampleCount(options, warmMs) : 0;
    ms.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        ms.push_back(timeOurs(work, options) / options.divisor);
    }
    std::printf("BENCH %s median_ms=%.4f\n", name.c_str(), median(ms));
    std::fflush(stdout);
}

void require(bool same, const std::string& what)
{
    if (!same) {
        throw std::runtime_error("the baseline and the program disagree on " + what);
    }
}

QStringList planOf(Connection& c, const QString& sql, const SqlArgs& args)
{
    QStringList lines;
    // EXPLAIN QUERY PLAN describes the statement without running it, so even a write can be passed
    // here.
    Result result = c.select(u"EXPLAIN QUERY PLAN "_s + sql, args);
    const int detail = result.column(u"detail");
    while (result.next()) {
        lines << result.row().text(detail);
    }
    return lines;
}

void printPlan(Connection& c, const std::string& name, const QString& sql, const SqlArgs& args)
{
    std::printf("PLAN %s\n", name.c_str());
    for (const QString& line : planOf(c, sql, args)) {
        std::printf("  %s\n", qPrintable(line));
    }
    std::fflush(stdout);
}

int runMain(int argc, char** argv, const std::function<int()>& body)
{
    QCoreApplication app(argc, argv);
    return runGuarded(body);
}

int runGuarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), error.what());
        return 1;
    }
}

} // namespace zavod::bench
