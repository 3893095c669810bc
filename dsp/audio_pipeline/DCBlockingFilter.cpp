#include "dsp/audio_pipeline/DCBlockingFilter.h"

#include "dsp/VectorShuffle.h"
#include "dsp/audio_pipeline/FiniteSamples.h"

#include <juce_core/juce_core.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace dsp_core::audio_pipeline
{
namespace
{
// The state is flushed to zero at block ends, so a decaying tail never turns denormal.
void snapToZero(double& state) noexcept
{
    if (! (state < -1.0e-8 || state > 1.0e-8))
        state = 0.0;
}
} // namespace

DCBlockingFilter::DCBlockingFilter(bool shouldBeEnabled, double cutoff, double rate)
    : enabled(shouldBeEnabled), cutoffHz(cutoff), sampleRate(rate)
{
    resizeFilters(kPreparedChannels);
}

void DCBlockingFilter::resizeFilters(int count)
{
    filters.resize((size_t) std::max(0, count));
    updateCoefficients();
    for (auto& filter : filters)
        filter.state = 0.0;
}

void DCBlockingFilter::updateCoefficients() noexcept
{
    // Keep the last usable coefficients for a rate the filter cannot be designed at.
    if (! (sampleRate > 2.0 * cutoffHz) || ! std::isfinite(sampleRate))
        return;

    // Numerator (1, -1), denominator (a + 1, a - 1), normalised by a + 1.
    const double a = std::tan(juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    const double a0Inverse = 1.0 / (a + 1.0);
    for (auto& filter : filters)
    {
        filter.b0 = 1.0 * a0Inverse;
        filter.b1 = -1.0 * a0Inverse;
        filter.a1 = (a - 1.0) * a0Inverse;
    }
}

void DCBlockingFilter::prepareToPlay(double rate, int, int)
{
    sampleRate = rate;
    if ((int) filters.size() != kPreparedChannels)
        resizeFilters(kPreparedChannels);
    updateCoefficients();
}

void DCBlockingFilter::process(juce::AudioBuffer<double>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels != (int) filters.size())
        resizeFilters(numChannels);

    // Also when disabled: a non-finite sample never leaves the stage. Enabled, the filter
    // loop itself takes non-finite samples as silence.
    if (! enabled)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            replaceNonFinite(buffer.getWritePointer(ch), numSamples);
        return;
    }

    // Channels go in pairs, one in each lane of a vector.
    int ch = 0;
    for (; ch + 1 < numChannels; ch += 2)
        FirstOrderSection::process(filters[(size_t) ch], buffer.getWritePointer(ch), filters[(size_t) ch + 1],
                                   buffer.getWritePointer(ch + 1), numSamples);
    if (ch < numChannels)
        FirstOrderSection::process(filters[(size_t) ch], buffer.getWritePointer(ch), numSamples);
}

namespace
{
// The two channels of a pair side by side, one in each lane.
typedef double Lanes __attribute__((vector_size(16)));
typedef long LaneIndices __attribute__((vector_size(16)));

Lanes loadPair(const double* x) noexcept
{
    Lanes v;
    std::memcpy(&v, x, sizeof v);
    return v;
}

void storePair(double* x, Lanes v) noexcept
{
    std::memcpy(x, &v, sizeof v);
}

// A non-finite sample enters the filter as silence (as replaceNonFinite does).
double finite(double x) noexcept
{
    return std::abs(x) <= DBL_MAX ? x : 0.0;
}

Lanes finite(Lanes x) noexcept
{
    const Lanes magnitude = (Lanes) ((LaneIndices) x & 0x7fffffffffffffffL);
    return magnitude <= DBL_MAX ? x : Lanes {};
}

// With y = b0 x + s and s' = b1 x - a1 y, the state alone follows s' = c x + p s
// (c = b1 - a1 b0, p = -a1). Two samples at a time, s'' = p² s + (p c x + c x'), so each
// pair waits for only one multiply and one add of the previous pair; the outputs follow
// from the states. Rounds differently from the sample-by-sample form, by a few units in
// the last place of the state. T is a double, or Lanes for two channels at once.
template <typename T>
struct Steps
{
    Steps(T b0In, T a1, T b1, T state) noexcept : b0(b0In), p(-a1), c(b1 - a1 * b0In), pp(p * p), pc(p * c), s(state) {}

    void pair(T x0, T x1, T& y0, T& y1) noexcept
    {
        const T s1 = c * x0 + p * s;
        y0 = b0 * x0 + s;
        y1 = b0 * x1 + s1;
        s = pp * s + (pc * x0 + c * x1);
    }

    T single(T x0) noexcept
    {
        const T y0 = b0 * x0 + s;
        s = c * x0 + p * s;
        return y0;
    }

    const T b0, p, c, pp, pc;
    T s;
};
} // namespace

void DCBlockingFilter::FirstOrderSection::process(FirstOrderSection& f, double* x, int numSamples) noexcept
{
    Steps<double> steps(f.b0, f.a1, f.b1, f.state);
    int i = 0;
    for (; i + 1 < numSamples; i += 2)
        steps.pair(finite(x[i]), finite(x[i + 1]), x[i], x[i + 1]);
    if (i < numSamples)
        x[i] = steps.single(finite(x[i]));
    snapToZero(steps.s);
    f.state = steps.s;
}

void DCBlockingFilter::FirstOrderSection::process(FirstOrderSection& f, double* x, FirstOrderSection& g, double* z,
                                                  int numSamples) noexcept
{
    Steps<Lanes> steps(Lanes { f.b0, g.b0 }, Lanes { f.a1, g.a1 }, Lanes { f.b1, g.b1 }, Lanes { f.state, g.state });
    int i = 0;
    for (; i + 1 < numSamples; i += 2)
    {
        const Lanes a = finite(loadPair(x + i)), b = finite(loadPair(z + i));
        Lanes y0, y1;
        steps.pair(GRS_SHUFFLE(LaneIndices, a, b, 0, 2), GRS_SHUFFLE(LaneIndices, a, b, 1, 3), y0,
                   y1);
        storePair(x + i, GRS_SHUFFLE(LaneIndices, y0, y1, 0, 2));
        storePair(z + i, GRS_SHUFFLE(LaneIndices, y0, y1, 1, 3));
    }
    if (i < numSamples)
    {
        const Lanes y = steps.single(finite(Lanes { x[i], z[i] }));
        x[i] = y[0];
        z[i] = y[1];
    }
    double first = steps.s[0], second = steps.s[1];
    snapToZero(first);
    snapToZero(second);
    f.state = first;
    g.state = second;
}

void DCBlockingFilter::reset()
{
    for (auto& filter : filters)
        filter.state = 0.0;
}
} // namespace dsp_core::audio_pipeline
