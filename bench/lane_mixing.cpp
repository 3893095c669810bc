// Cost of one lane mix per call on one core, and proof that mixing allocates nothing.
#include "dsp/LaneMixer.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Atomic because any thread may allocate. Relaxed increments are enough, as the count orders no
// other data.
std::atomic<std::size_t> gAllocations { 0 };
}

// Counting allocator for the whole program. GCC cannot see that the replaced new and
// delete below pair malloc with free, and warns at every inlined delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // Counted before the attempt, so a failed allocation is included.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Forwards to the single-object form, which does the counting; counting here as well would
    // record each array twice.
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // Reports failure by returning null, where the plain form throws.
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    // Every replaced form of new takes its memory from malloc, so every delete must hand it to
    // free. Releases are not counted.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
using dsp_core::LaneMixer;
constexpr int N = LaneMixer::kCurveSize;

// 100 lanes in use, every one with a positive weight.
void useHundredLanes(LaneMixer& mixer)
{
    while (mixer.getNumLanes() < LaneMixer::kMaxLanes)
        mixer.addLane(0);
    // The weights rise by 0.001 per lane, from 0.01 for the first to 0.109 for the hundredth; none
    // is zero, so no lane drops out for lack of weight.
    for (int i = 0; i < mixer.getNumLanes(); ++i)
        mixer.setLaneAmplitude(i, 0.01 + 0.001 * i);
}

// Op is a template parameter so that the lambda can be inlined, without the cost of an indirect
// call.
template <typename Op>
void runMix(benchmark::State& state, LaneMixer& mixer, Op op)
{
    // Allocated before the count is read, so the output buffer does not show up in the result.
    std::vector<double> out(N);
    const auto before = gAllocations.load();
    for (auto _ : state)
    {
        op(mixer, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The total over all iterations, not a figure per mix; it covers everything the program
    // allocates between the two readings.
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - before);
}

void BM_BlendDefault10(benchmark::State& state)
{
    LaneMixer mixer;
    mixer.setBlendAmount(0.8); // the ten default lanes all weigh in
    runMix(state, mixer, [](const LaneMixer& m, double* out) { m.computeSum(out, N); });
}
BENCHMARK(BM_BlendDefault10)->Unit(benchmark::kMillisecond);

void BM_Blend100(benchmark::State& state)
{
    LaneMixer mixer;
    useHundredLanes(mixer);
    runMix(state, mixer, [](const LaneMixer& m, double* out) { m.computeSum(out, N); });
}
BENCHMARK(BM_Blend100)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state)
{
    LaneMixer mixer;
    useHundredLanes(mixer);
    mixer.setScanPosition(0.37);
    runMix(state, mixer, [](const LaneMixer& m, double* out) { m.computeScan(out, N); });
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

void BM_Series100(benchmark::State& state)
{
    LaneMixer mixer;
    useHundredLanes(mixer);
    runMix(state, mixer, [](const LaneMixer& m, double* out) { m.computeSeries(out, N); });
}
BENCHMARK(BM_Series100)->Unit(benchmark::kMillisecond);

void BM_InitializeDefaults(benchmark::State& state)
{
    LaneMixer mixer;
    for (auto _ : state)
    {
        mixer.initializeDefaults();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InitializeDefaults)->Unit(benchmark::kMillisecond);

// A plain check outside the timing loop: every mix mode over 100 lanes, counted.
std::size_t allocationsOfMixing()
{
    LaneMixer mixer;
    useHundredLanes(mixer);
    mixer.setScanPosition(0.5);
    // The buffer and the lanes are set up before the first reading, so the difference covers the
    // mix calls alone.
    std::vector<double> out(N);
    const auto before = gAllocations.load();
    // Ten rounds of four modes make the 40 mixes named in the summary line; change both together.
    for (int i = 0; i < 10; ++i)
    {
        mixer.computeSum(out.data(), N);
        mixer.computeScan(out.data(), N);
        mixer.computeSeries(out.data(), N);
        mixer.computeMix(out.data(), N);
    }
    return gAllocations.load() - before;
}
} // namespace

int main(int argc, char** argv)
{
    // Runs before the benchmark library starts, so the library's own allocations cannot enter the
    // count. The lambda carries the number to the summary by value.
    const auto allocations = allocationsOfMixing();
    return runBenchmarksWithSummary(argc, argv, [allocations](const SummaryReporter&, std::FILE* out) {
        std::fprintf(out, "allocations during 40 mixes of 100 lanes: %zu\n", allocations);
    });
}
