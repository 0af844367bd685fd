#pragma once
// What every benchmark program shares: a reporter that prints Google Benchmark's usual table and
// then, at the end, our figures as ratios against the floors measured in the same run.
//
//   BenchSupport::RunWithRatios(argc, argv, "ratios …", [](const BenchSupport::TRatioReporter &r) {
//       r.Ratio("full paint", r.CpuMs("BM_Paint"), r.CpuMs("BM_Floor_Paint"), "ms", "1.3");
//   });
//
// A value is looked up by the start of the benchmark's name; when repetitions were asked for, the
// median is taken, else the single run. Runs that ended in an error are left out (their value
// reads as 0, and a ratio with a 0 side is not printed).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace BenchSupport {

class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Called once after the last run, to print the ratio lines.
    std::function<void(const TRatioReporter &)> Summary;
    // Printed above the ratio lines.
    std::string Title = "ratios (ours against the floor of the same run)";

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.benchmark_name();
            FReal[name] = r.GetAdjustedRealTime() * toMs(r.time_unit);
            FCpu[name] = r.GetAdjustedCPUTime() * toMs(r.time_unit);
            for (const auto &[key, c] : r.counters)
                FCounters[name + "." + key] = c.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n--- %s ---\n", Title.c_str());
        if (Summary)
            Summary(*this);
        std::fflush(stdout);
    }

    // Real (wall) and CPU milliseconds per iteration, and a user counter ("items_per_second" too).
    double RealMs(const std::string &prefix) const { return find(FReal, prefix, ""); }
    double CpuMs(const std::string &prefix) const { return find(FCpu, prefix, ""); }
    double Counter(const std::string &prefix, const std::string &key) const
    {
        return find(FCounters, prefix, "." + key);
    }

    // "what: ours 1.23 unit, floor 1.00 unit, ratio 1.23 (aim <= 1.3)". Ratio = ours / floor:
    // for times lower is better, for rates (higher is better) pass them as they are and say so
    // in the aim, e.g. ">= 1.0".
    static void Ratio(const char *what, double ours, double floor, const char *unit, const char *aim = nullptr)
    {
        if (!(ours > 0) || !(floor > 0))
            return;
        std::printf("%-44s ours %12.3f %s, floor %12.3f %s, ratio %.2f", what, ours, unit, floor, unit, ours / floor);
        if (aim)
            std::printf(" (aim %s)", aim);
        std::printf("\n");
    }

private:
    static double toMs(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        case benchmark::kSecond: return 1e3;
        }
        return 1.0;
    }
    static bool isAggregate(const std::string &name)
    {
        for (const char *tag : {"_mean", "_stddev", "_cv"})
            if (name.find(tag) != std::string::npos)
                return true;
        return false;
    }
    static double find(const std::map<std::string, double> &m, const std::string &prefix, const std::string &suffix)
    {
        double single = 0;
        for (const auto &[name, v] : m) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            if (!suffix.empty()
                && (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0))
                continue;
            if (name.find("_median") != std::string::npos)
                return v;
            if (single == 0 && !isAggregate(name))
                single = v;
        }
        return single;
    }

    std::map<std::string, double> FReal, FCpu, FCounters;
};

// A benchmark program's run: reads the command line, runs the benchmarks it selects with the
// usual table, then prints `title` and the ratio lines `summary` writes.
inline void RunWithRatios(int &argc, char **argv, const std::string &title,
                          std::function<void(const TRatioReporter &)> summary)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    reporter.Title = title;
    reporter.Summary = std::move(summary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace BenchSupport
