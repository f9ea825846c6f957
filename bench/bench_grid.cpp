// Neighbour search and alternative search on halftones of about 3000 dots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "../tests/analysis/lattice_fixtures.h"
#include "analysis/alternatives.h"
#include "analysis/neighbours.h"

namespace taviron {
namespace {

// A class of 3025 dots on a jittered lattice (period 20, 15°), listed against raster order as
// the size windows list them.
struct LatticeClass {
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    PSortedDotList cls = nullptr;

    LatticeClass() {
        testing::DotMaker mk{*ctx};
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> jit(-1, 1);
        std::vector<PDot> dots;
        for (auto c : testing::latticeCentres(20, 15, 5))
            dots.push_back(mk.add(int(c.x) + jit(rng), int(c.y) + jit(rng)));
        std::sort(dots.begin(), dots.end(), [](PDot a, PDot b) {
            return a->swp.Y != b->swp.Y ? a->swp.Y > b->swp.Y : a->swp.X > b->swp.X;
        });
        cls = testing::classOfDots(*ctx, dots);
    }
};

// Argument 1: every search is a class's first (slots 3 and 4 cleared before it, which is timed
// too); 0: the class is searched again and again, starting from the slots of the last search.
void BM_GetNachbarn(benchmark::State& st) {
    LatticeClass l;
    const bool firstSearch = st.range(0) != 0;
    for (auto _ : st) {
        for (PDotList a = l.cls->dots; a && firstSearch; a = a->next) {
            a->NB3 = a->NB4 = nullptr;
            a->NA3 = a->NA4 = a->NW3 = a->NW4 = 0;
        }
        GetNachbarn(l.cls, l.cls->dots);
        benchmark::DoNotOptimize(l.cls->dots->NA1);
    }
    st.counters["dots"] = l.cls->Count;
}
BENCHMARK(BM_GetNachbarn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every node against every node, for comparison.
void BM_SearchNachbarnAllPairs(benchmark::State& st) {
    LatticeClass l;
    for (auto _ : st) {
        for (PDotList a = l.cls->dots; a; a = a->next) {
            a->NB1 = a->NB2 = nullptr;
            a->NA1 = a->NA2 = NoNeighbourDistance;
            SearchNachbarn(l.cls->dots, a);
        }
        benchmark::DoNotOptimize(l.cls->dots->NA1);
    }
    st.counters["dots"] = l.cls->Count;
}
BENCHMARK(BM_SearchNachbarnAllPairs)->Unit(benchmark::kMillisecond);

void BM_GetNachbarAbstand(benchmark::State& st) {
    LatticeClass l;
    for (auto _ : st) {
        st.PauseTiming();
        GetNachbarn(l.cls, l.cls->dots);
        st.ResumeTiming();
        double alpha = 0;
        benchmark::DoNotOptimize(GetNachbarAbstand(l.cls->dots, alpha, 1.25, 5));
    }
}
BENCHMARK(BM_GetNachbarAbstand)->Unit(benchmark::kMicrosecond);

// A segmented and measured plate image: 3264 dark dots at period 20 plus 200 larger specks.
void BM_GetAlternativen(benchmark::State& st) {
    testing::DotScene s(ImWidth, ImHeight);
    for (auto c : testing::latticeCentres(20, 0, 10))
        testing::drawDisc(s.src, c.x, c.y, 5, testing::Dark);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> ux(30, 1250), uy(30, 990);
    for (int i = 0; i < 200; ++i) testing::drawDisc(s.src, ux(rng) + 0.5, uy(rng) + 0.5, 4, testing::Dark);
    s.segment();
    s.ctx->GDotList = RemoveSmallObjects(*s.ctx, s.ctx->GDotList, s.ctx->GDotList, s.ctx->GResult, 3);
    testing::measureChain(*s.ctx, s.src);
    int n = 0;
    for (PDot d = s.ctx->GDotList; d; d = d->next) ++n;
    int found = 0;
    for (auto _ : st) {
        PSortedDotList l = GetAlternativen(*s.ctx, s.ctx->GDotList, 10, 20, 0, false, 0, 0);
        found = s.ctx->GAlternativencount;
        FreeSortedDotList(*s.ctx, l);
    }
    st.counters["dots"] = n;
    st.counters["alternatives"] = found;
}
BENCHMARK(BM_GetAlternativen)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace taviron
