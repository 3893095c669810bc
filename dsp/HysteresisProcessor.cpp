/*
 * Sets up the hysteresis model and supplies the curve it is integrated with. process and dMdt wrap
 * the processor in an InstalledCurve, which the header's templates query for value and slope.
 */
#include "dsp/HysteresisProcessor.h"

namespace dsp_core
{
namespace
{
constexpr double kSmallQ = 1.0e-4;

double langevin(double q) noexcept
{
    // Near 0 both terms grow without bound and their difference loses its digits (inf - inf at 0),
    // so small q takes the series' first term: 0.00003 gives 0.00001.
    if (std::abs(q) > kSmallQ)
        return 1.0 / std::tanh(q) - 1.0 / q;
    return q / 3.0;
}

double langevinSlope(double q) noexcept
{
    if (std::abs(q) > kSmallQ)
    {
        const double coth = 1.0 / std::tanh(q);
        return 1.0 / (q * q) - coth * coth + 1.0;
    }
    return 1.0 / 3.0;
}
} // namespace

HysteresisProcessor::HysteresisProcessor()
{
    cSmoother.reset(sampleRate, kSmoothingSeconds);
}

void HysteresisProcessor::prepare(double rate)
{
    Ms = 1.0;
    a = 1.0;
    scale = 1.0;
    msOverA = 1.0;
    k = 0.4;
    // A zero, negative or non-finite rate keeps the previous one.
    if (rate > 0.0 && std::isfinite(rate))
        sampleRate = rate;
    T = 1.0 / sampleRate;
    resetState();
    cSmoother.reset(sampleRate, kSmoothingSeconds); // jumps to the target
    c = cSmoother.getCurrentValue();
}

void HysteresisProcessor::setAnhysteretic(CurveFunction f)
{
    // Read before the move, which leaves f unspecified; an empty f brings the Langevin function
    // back.
    anhystereticSet = static_cast<bool>(f);
    anhysteretic = std::move(f);
}

void HysteresisProcessor::setAnhystereticDerivative(CurveFunction f)
{
    derivativeSet = static_cast<bool>(f);
    anhystereticDerivative = std::move(f);
}

double HysteresisProcessor::InstalledCurve::value(double u) const
{
    // u = Q / scale; the Langevin fallback works on Q itself.
    return owner.anhystereticSet ? owner.anhysteretic(u) : langevin(u * owner.scale);
}

double HysteresisProcessor::InstalledCurve::slope(double u) const
{
    if (owner.derivativeSet)
        return owner.anhystereticDerivative(u);
    if (owner.anhystereticSet)
    {
        // The step is taken in Q, so the slope is per unit of Q: at scale 2, f(u) = u gives 0.5.
        const double q = u * owner.scale;
        return (owner.anhysteretic((q + kSmallQ) / owner.scale) - owner.anhysteretic((q - kSmallQ) / owner.scale))
               / (2.0 * kSmallQ);
    }
    return langevinSlope(u * owner.scale);
}

double HysteresisProcessor::dMdt(double m, double h, double dHdt, double dir) const
{
    return dMdtWith(m, h, dHdt, dir, InstalledCurve { *this });
}

double HysteresisProcessor::process(double x)
{
    return processWith(x, InstalledCurve { *this });
}
} // namespace dsp_core
