// A real change of the settings file on the GUI thread: a screen opens the settings, changes one
// value and goes, which writes the file (its INI text made in memory, written beside the file,
// synced once and renamed over it). One change a repetition; the median, the 99th percentile and
// the longest over the repetitions. The settings file on the disk of the test's root; a file of a
// few keys (argument 0) and one of 300 (argument 300).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "guibench.h"
#include "settingsfile.h"
#include "testenv.h"

namespace {

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_SettingsChange(benchmark::State& state)
{
    {
        auto settings = SettingsFile::open();
        for (int i = 0; i < state.range(0); ++i)
            settings->setValue(QStringLiteral("Bench/Key%1").arg(i), float(i) + 0.25f);
    }
    static int changes = 0;
    SettingsFile::open()->setValue(QStringLiteral("RateCalc/Diam"), float(++changes) + 0.5f);
    for (auto _ : state)
        SettingsFile::open()->setValue(QStringLiteral("RateCalc/Diam"), float(++changes) + 0.5f);
}
BENCHMARK(BM_SettingsChange)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(1)
    ->Repetitions(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { TestEnv::configureControllers(); });
}
