// Built with -ffp-contract=off: a fused multiply-add would round differently from the
// scalar lookup it must reproduce.
#include "dsp/TableLookupKernel.h"

#include "dsp/AudioEngine.h"
#include "dsp/VectorShuffle.h"

#include <cfloat>
#include <cstring>

namespace dsp_core
{
namespace
{
// Forced inlining makes the templates below part of their caller, so they are compiled with the
// caller's instruction set; shape itself carries no target attribute.
#define GRS_ALWAYS_INLINE __attribute__((always_inline)) inline

// Sample buffers and table positions such as t + k - 1 have no vector alignment, so the bytes are
// copied rather than read through a vector pointer.
template <typename Vector>
GRS_ALWAYS_INLINE Vector loadUnaligned(const double* source) noexcept
{
    Vector v;
    std::memcpy(&v, source, sizeof v);
    return v;
}

// Two lanes: every x86-64 processor.
struct TwoLanes
{
    static constexpr int kLanes = 2;
    typedef double Doubles __attribute__((vector_size(16)));
    // Comparing double vectors yields 64-bit integer lanes, so the mask needs the same lane width
    // as the doubles.
    typedef long Mask __attribute__((vector_size(16)));
    typedef int Indices __attribute__((vector_size(8)));

    // The four nodes t[k - 1] .. t[k + 2] of each lane, one vector per node.
    static GRS_ALWAYS_INLINE void fetch(const double* t, Indices k, Doubles (&p)[4]) noexcept
    {
        // With k[0] = 5, lo0 holds t[4], t[5] and hi0 holds t[6], t[7]. The shuffles then pair
        // equal positions of both lanes, indices 2 and 3 meaning the second operand.
        const auto lo0 = loadUnaligned<Doubles>(t + k[0] - 1), hi0 = loadUnaligned<Doubles>(t + k[0] + 1);
        const auto lo1 = loadUnaligned<Doubles>(t + k[1] - 1), hi1 = loadUnaligned<Doubles>(t + k[1] + 1);
        p[0] = GRS_SHUFFLE(Mask, lo0, lo1, 0, 2);
        p[1] = GRS_SHUFFLE(Mask, lo0, lo1, 1, 3);
        p[2] = GRS_SHUFFLE(Mask, hi0, hi1, 0, 2);
        p[3] = GRS_SHUFFLE(Mask, hi0, hi1, 1, 3);
    }

    // A comparison sets a lane to all ones or to zero, so the AND is nonzero only when every lane
    // passed.
    static GRS_ALWAYS_INLINE bool all(Mask m) noexcept { return (m[0] & m[1]) != 0; }
};

// Four lanes: inlined only into a function compiled for AVX2.
struct FourLanes
{
    static constexpr int kLanes = 4;
    typedef double Doubles __attribute__((vector_size(32)));
    typedef long Mask __attribute__((vector_size(32)));
    typedef int Indices __attribute__((vector_size(16)));

    // One row of four nodes per lane, transposed into one vector per node.
    static GRS_ALWAYS_INLINE void fetch(const double* t, Indices k, Doubles (&p)[4]) noexcept
    {
        const auto r0 = loadUnaligned<Doubles>(t + k[0] - 1), r1 = loadUnaligned<Doubles>(t + k[1] - 1);
        const auto r2 = loadUnaligned<Doubles>(t + k[2] - 1), r3 = loadUnaligned<Doubles>(t + k[3] - 1);
        // First step of the transpose: a gathers nodes 0 and 2 of lanes 0 and 1, b their nodes 1
        // and 3, and c and d do the same for lanes 2 and 3. The second step joins halves, so p[0]
        // becomes r0[0], r1[0], r2[0], r3[0].
        const Doubles a = GRS_SHUFFLE(Mask, r0, r1, 0, 4, 2, 6);
        const Doubles b = GRS_SHUFFLE(Mask, r0, r1, 1, 5, 3, 7);
        const Doubles c = GRS_SHUFFLE(Mask, r2, r3, 0, 4, 2, 6);
        const Doubles d = GRS_SHUFFLE(Mask, r2, r3, 1, 5, 3, 7);
        p[0] = GRS_SHUFFLE(Mask, a, c, 0, 1, 4, 5);
        p[1] = GRS_SHUFFLE(Mask, b, d, 0, 1, 4, 5);
        p[2] = GRS_SHUFFLE(Mask, a, c, 2, 3, 6, 7);
        p[3] = GRS_SHUFFLE(Mask, b, d, 2, 3, 6, 7);
    }

    static GRS_ALWAYS_INLINE bool all(Mask m) noexcept { return (m[0] & m[1] & m[2] & m[3]) != 0; }
};

// Works in place: full vectors first, then the remainder one sample at a time. Each vector is
// computed as if all its lanes were in the inner range, and lanes that were not are overwritten
// afterwards. A count of zero leaves the buffer untouched.
template <typename Lanes>
GRS_ALWAYS_INLINE void shape(const AudioEngine& engine, const LUTBuffer& table, double* samples,
                             int numSamples) noexcept
{
    using V = typename Lanes::Doubles;
    constexpr int n = Lanes::kLanes;
    const double* t = table.table.data();
    const bool linear = table.extrapolationMode != LUTBuffer::kExtrapolationClamp
                        && table.extrapolationMode != LUTBuffer::kExtrapolationMirror;
    // The inner range: all four nodes inside the table, and no soft-clip bend.
    const double limit = table.softClipEnabled ? AudioEngine::kSoftClipThreshold : 1.0;
    // p >= 1 keeps node k - 1 at index 0 or above, and p < kLastIndex - 1 keeps node k + 2 at
    // kLastIndex or below. If the last index were 100, p = 98.9 would give k = 98 and read nodes
    // 97 to 100.
    const double firstInner = 1.0, endInner = (double) (LUTBuffer::kLastIndex - 1);
    const V ones = V {} + 1.0;

    int i = 0;
    for (; i + n <= numSamples; i += n)
    {
        const V x = loadUnaligned<V>(samples + i);
        const V p = (x + 1.0) * AudioEngine::kStepsPerUnit;
        // A NaN input fails these comparisons, so its lane counts as outer and never reaches the
        // index conversion.
        const auto inner = (x >= -limit) & (x <= limit) & (p >= firstInner) & (p < endInner);

        // Outer lanes read harmless nodes and are done properly below.
        const V q = inner ? p : ones;
        // The conversion truncates, which equals rounding down because q is at least 1: q = 7.25
        // gives k = 7 and f = 0.25. Outer lanes use q = 1 and so read t[0] to t[3].
        const auto k = __builtin_convertvector(q, typename Lanes::Indices);
        const V f = q - __builtin_convertvector(k, V);
        V nodes[4];
        Lanes::fetch(t, k, nodes);

        // AudioEngine::catmullRom, term by term.
        const V a = nodes[2] - nodes[0];
        const V b = 2.0 * nodes[0] - 5.0 * nodes[1] + 4.0 * nodes[2] - nodes[3];
        const V c = 3.0 * nodes[1] - nodes[0] - 3.0 * nodes[2] + nodes[3];
        // At f = 0 this gives nodes[1] and at f = 1 nodes[2], so neighbouring segments meet at the
        // table's nodes. Regrouping the terms could change the rounding and break the match with
        // the scalar lookup.
        V y = 0.5 * (2.0 * nodes[1] + f * (a + f * (b + f * c)));
        if (linear)
        {
            // AudioEngine::finishLinear: non-finite gives 0, else limited to +-24 dB.
            const V limited = y < -AudioEngine::kLinearOutputLimit
                                  ? -AudioEngine::kLinearOutputLimit + V {}
                                  : (y > AudioEngine::kLinearOutputLimit ? AudioEngine::kLinearOutputLimit + V {} : y);
            // The test looks at y, not at limited, because limiting would already have turned an
            // infinity into an ordinary value. NaN fails both comparisons and also becomes 0.
            y = ((y >= -DBL_MAX) & (y <= DBL_MAX)) ? limited : V {};
        }
        std::memcpy(samples + i, &y, sizeof y);

        // The store above has already replaced the inputs in samples, so the scalar lookup takes
        // them from x.
        if (! Lanes::all(inner))
            for (int j = 0; j < n; ++j)
                if (! inner[j])
                    samples[i + j] = engine.evaluateLUT(&table, x[j]);
    }
    // Fewer than n samples are left here: 10 samples with four lanes make two vectors and two
    // single lookups.
    for (; i < numSamples; ++i)
        samples[i] = engine.evaluateLUT(&table, samples[i]);
}

// The explicit init call makes the processor query valid even if this runs early in static
// initialisation.
bool detectFourLanes() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Decided at load time, so the audio thread never waits for a first-use guard.
const bool fourLanes = detectFourLanes();
} // namespace

void shapeThroughTableTwoLanes(const AudioEngine& engine, const LUTBuffer& table, double* samples,
                               int numSamples) noexcept
{
    shape<TwoLanes>(engine, table, samples, numSamples);
}

// The attribute applies to this function alone, so the rest of the file stays runnable on
// processors without AVX2.
__attribute__((target("avx2"))) void shapeThroughTableFourLanes(const AudioEngine& engine, const LUTBuffer& table,
                                                                double* samples, int numSamples) noexcept
{
    shape<FourLanes>(engine, table, samples, numSamples);
}

bool fourLaneLookupAvailable() noexcept
{
    return fourLanes;
}

// Until the flag's load-time initialisation has run it reads as false, so an earlier call would
// take the two-lane variant.
void shapeThroughTable(const AudioEngine& engine, const LUTBuffer& table, double* samples, int numSamples) noexcept
{
    if (fourLanes)
        shapeThroughTableFourLanes(engine, table, samples, numSamples);
    else
        shapeThroughTableTwoLanes(engine, table, samples, numSamples);
}
} // namespace dsp_core
