// The common body of the benchmark programs: Qt on the offscreen platform unless one is set
// (fonts and QPainter need a QGuiApplication), then Google Benchmark.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace pardella::bench {

inline void useOffscreenPlatformUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the registered benchmarks; needs a QGuiApplication alive.
inline int runRegisteredBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pardella::bench

// main() of a benchmark program with nothing else to do.
#define PARDELLA_BENCHMARK_MAIN()                                                                       \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                   \
        pardella::bench::useOffscreenPlatformUnlessSet();                                               \
        QGuiApplication app(argc, argv);                                                                \
        return pardella::bench::runRegisteredBenchmarks(argc, argv);                                    \
    }
