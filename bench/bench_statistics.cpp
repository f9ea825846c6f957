// The statistics list at its full size of 100 records: the mean and deviation records, the grid
// texts of the owning page and the bytes of the text export.

#include <benchmark/benchmark.h>

#include <QFileInfo>

#include "app/statistics.h"
#include "config/language.h"

using namespace taviron;

namespace {

Statistics fullList(MType type) {
    Statistics s;
    for (int i = 0; i < StatCapacity; ++i) {
        TMessung m;
        m.aType = type;
        m.DotArea = 20 + 0.37 * i;
        m.LCM = 59 + 0.01 * i;
        m.Alpha = 45 + 0.1 * (i % 7);
        m.EdgeFaktor = 110 + 0.3 * (i % 11);
        m.LineWidth = 40 + 0.2 * i;
        m.DiamAvg = 30 + 0.05 * i;
        m.StdDevDiam = 1.5 + 0.01 * i;
        m.SizeAvg = 700 + i;
        m.CountAvg = 40 + i % 5;
        s.AddStatistic(m);
    }
    return s;
}

const Language& english() {
    static const Language l = [] {
        Language x;
        // The program folder the build lays out beside the benchmarks: build/bin.
        const QString bench = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        x.loadFile(bench + QStringLiteral("/../bin/LANGUAGE/English.txt"));
        return x;
    }();
    return l;
}

void BM_CalcStat(benchmark::State& st) {
    const Statistics s = fullList(MT_PLATEDOT);
    TMessung av, sd;
    for (auto _ : st) {
        s.CalcStat(av, sd);
        benchmark::DoNotOptimize(av);
        benchmark::DoNotOptimize(sd);
    }
}
BENCHMARK(BM_CalcStat)->Unit(benchmark::kMicrosecond);

void BM_StatGrid(benchmark::State& st) {
    const Statistics s = fullList(MT_PLATEDOT);
    Units u;
    u.applyMode(UM_INCH_MIL);
    if (english().count() == 0) st.SkipWithError("English.txt not found");
    const StatCaptions caps{{"DotAreaCapPlate", "Dot Area"}, {"LCMLabelPlate", "L/Inch"}};
    for (auto _ : st) {
        StatGrid g = statGrid(s, PG_PLATE, u, caps, &english());
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_StatGrid)->Unit(benchmark::kMicrosecond);

void BM_StatisticsText(benchmark::State& st) {
    const Statistics s = fullList(MType(st.range(0)));
    Units u;
    u.applyMode(UM_INCH_MIL);
    for (auto _ : st) {
        QByteArray t = statisticsText(s, u, &english());
        benchmark::DoNotOptimize(t);
    }
}
// The plate dot list and the widest line, the mask pixel pattern with 14 fields.
BENCHMARK(BM_StatisticsText)->Arg(MT_PLATEDOT)->Arg(MT_LAMSWSI)->Unit(benchmark::kMicrosecond);

} // namespace
