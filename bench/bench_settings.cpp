// A real change of the settings file on the GUI thread: a screen opens the settings, changes one
// value and goes, which writes the file (made ready by QSettings in the run's private folder, then
// written beside the file, synced and renamed over it). One change a repetition; the median, the
// 99th percentile and the longest over the repetitions. The private folder in the runtime folder
// on the disk of the test's root (argument 0), and in memory (1: a folder of the shared-memory
// file system stands in for the session's runtime folder, as it is in a session); the settings
// file on the disk of the test's root either way.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <unistd.h>

#include "guibench.h"
#include "settingsfile.h"
#include "testenv.h"

namespace {

QByteArray g_diskRuntime;
QByteArray g_memoryRuntime;

// This run's private folders, wherever they are: the next change makes one where the runtime
// folder is now.
void dropPrivateFolders()
{
    for (const QByteArray& runtime : {g_diskRuntime, g_memoryRuntime}) {
        QDirIterator it(QFile::decodeName(runtime), {QStringLiteral("poKAVRO-settings-%1-*").arg(::getpid())}, QDir::Dirs);
        while (it.hasNext())
            QDir(it.next()).removeRecursively();
    }
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_SettingsChange(benchmark::State& state)
{
    const bool inMemory = state.range(0) == 1;
    if (inMemory && g_memoryRuntime.isEmpty()) {
        state.SkipWithError("no shared-memory file system");
        return;
    }
    qputenv("XDG_RUNTIME_DIR", inMemory ? g_memoryRuntime : g_diskRuntime);
    dropPrivateFolders();
    static int changes = 0;
    SettingsFile::open()->setValue(QStringLiteral("RateCalc/Diam"), float(++changes) + 0.5f);
    for (auto _ : state)
        SettingsFile::open()->setValue(QStringLiteral("RateCalc/Diam"), float(++changes) + 0.5f);
}
BENCHMARK(BM_SettingsChange)
    ->Arg(0)
    ->Arg(1)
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
    std::unique_ptr<QTemporaryDir> memory;
    const int result = runGuiBenchmarks(argc, argv, [&memory] {
        g_diskRuntime = qgetenv("XDG_RUNTIME_DIR");
        if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
            memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/pokavro-bench-XXXXXX"));
            if (memory->isValid())
                g_memoryRuntime = QFile::encodeName(memory->path());
        }
        TestEnv::configureControllers();
    });
    dropPrivateFolders();
    return result;
}
