#include "bench_harness.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace zavod::bench {

using namespace Qt::StringLiterals;

double elapsedMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void measure(const std::string& name, const std::function<void()>& ours,
    const std::function<void()>& baseline, const MeasureOptions& options)
{
    double warmMs = 0;
    for (int i = 0; i < std::max(options.warmups, 1); ++i) {
        warmMs = elapsedMs(ours) + elapsedMs(baseline);
    }
    int samples = std::max(options.samples, 1);
    if (options.budgetMs > 0) {
        samples = std::clamp(static_cast<int>(options.budgetMs / std::max(warmMs, 0.001)),
                      std::min(options.minSamples, samples), samples)
            | 1;
    }
    std::vector<double> oursMs;
    std::vector<double> baselineMs;
    for (int i = 0; i < samples; ++i) {
        if (i % 2 == 0) {
            oursMs.push_back(elapsedMs(ours) / options.divisor);
            baselineMs.push_back(elapsedMs(baseline) / options.divisor);
        } else {
            baselineMs.push_back(elapsedMs(baseline) / options.divisor);
            oursMs.push_back(elapsedMs(ours) / options.divisor);
        }
    }
    printMeasure(name, median(oursMs), median(baselineMs));
}

void printMeasure(const std::string& name, double oursMs, double baselineMs)
{
    std::printf("BENCH %s median_ms=%.4f baseline_ms=%.4f ratio=%.2f\n", name.c_str(), oursMs, baselineMs,
        baselineMs > 0 ? oursMs / baselineMs : 0.0);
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
