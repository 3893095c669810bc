#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace dsp_core
{
// Jiles-Atherton magnetic hysteresis of one channel: the input is the field H, the output
// the magnetisation M, integrated with one Runge-Kutta 4 step per sample. The
// anhysteretic curve (and its slope) can be replaced by any function, normally the
// waveshaper's current table; without one the Langevin function is used.
//
// The model never propagates a fault: a non-finite input, a diverging magnetisation or
// a vanishing denominator makes it output 0 (restarting from M = H = 0) or drop the
// irreversible term, and the next finite input is processed normally.
class HysteresisProcessor
{
public:
    static constexpr double kAlpha = 0.0016;                   // inter-domain coupling
    static constexpr double kOutputLimit = 15.848931924611135; // +24 dB
    static constexpr double kMaxMagnetisation = 20.0;
    static constexpr double kMaxField = 10.0;
    static constexpr double kMaxFieldRate = 1.0e6;
    static constexpr double kSmoothingSeconds = 0.01;

    using CurveFunction = std::function<double(double)>;

    HysteresisProcessor();

    // Ms = a = scale = msOverA = 1, k = 0.4, the sample period, M = H = 0, and the
    // reversibility smoother jumping to its target with a 10 ms ramp.
    void prepare(double sampleRate);

    // M = H = 0.
    void resetState() noexcept
    {
        M = 0.0;
        H = 0.0;
    }

    void setAnhysteretic(CurveFunction f);
    void setAnhystereticDerivative(CurveFunction f);
    bool hasAnhysteretic() const noexcept { return anhystereticSet; }
    bool hasAnhystereticDerivative() const noexcept { return derivativeSet; }

    // Target of the reversibility c (0..1), reached over 10 ms.
    void setReversibilityTarget(double target) noexcept { cSmoother.setTargetValue(target); }
    double getReversibilityTarget() const noexcept { return cSmoother.getTargetValue(); }
    double getReversibility() const noexcept { return c; }

    // One sample through the installed curve functions (or the Langevin function).
    double process(double x);
    double dMdt(double M, double H, double dHdt, double delta) const;

    // The same, with a curve given directly: `curve.value(u)` and `curve.slope(u)`. Lets
    // the waveshaper stage call its table without going through a function object.
    template <typename Curve>
    double processWith(double x, const Curve& curve) noexcept;
    template <typename Curve>
    double dMdtWith(double M, double H, double dHdt, double delta, const Curve& curve) const noexcept;

    // Two models (two channels) over one sample each, their integration steps interleaved
    // so that the two dependency chains overlap; each result equals processWith's.
    template <typename Curve>
    static void processPairWith(HysteresisProcessor& first, HysteresisProcessor& second, double& x0, double& x1,
                                const Curve& curve) noexcept;

    double M = 0.0;
    double H = 0.0;
    double delta = 1.0;
    double Ms = 1.0;
    double a = 0.25;
    double k = 0.47875;
    double c = 0.17;
    double T = 1.0 / 768000.0;
    double sampleRate = 768000.0;
    double scale = 1.0;
    double msOverA = 4.0;
    juce::LinearSmoothedValue<double> cSmoother { 0.17 };

private:
    // One sample's field step, computed before the integration.
    struct FieldStep
    {
        double hn, dHdt, hMid, invA, invScale;
    };

    // Steps 1 to 3 of a sample: false (and the model at rest) for a non-finite input.
    bool beginSample(double x, FieldStep& step) noexcept;
    // Step 5: accepts Mn or restarts a diverged model; returns the output.
    double completeSample(const FieldStep& step, double mn) noexcept;
    template <typename Curve>
    double rk4(const FieldStep& step, const Curve& curve) const noexcept;

    template <typename Curve>
    double rate(double M, double H, double dHdt, double delta, double invA, double invScale,
                const Curve& curve) const noexcept;

    // Adapts the installed function objects (or their absence) to the curve interface.
    struct InstalledCurve
    {
        const HysteresisProcessor& owner;
        double value(double u) const;
        double slope(double u) const;
    };

    CurveFunction anhysteretic;
    CurveFunction anhystereticDerivative;
    bool anhystereticSet = false;
    bool derivativeSet = false;
};

//==============================================================================
template <typename Curve>
double HysteresisProcessor::dMdtWith(double m, double h, double dHdt, double dir, const Curve& curve) const noexcept
{
    return rate(m, h, dHdt, dir, 1.0 / a, 1.0 / scale, curve);
}

namespace detail
{
// The curve's value and slope at u: from one call where the curve offers both together.
template <typename Curve>
inline void curveAt(const Curve& curve, double u, double& value, double& slope) noexcept
{
    if constexpr (requires { curve.valueAndSlope(u); })
    {
        const auto both = curve.valueAndSlope(u);
        value = both.value;
        slope = both.slope;
    }
    else
    {
        value = curve.value(u);
        slope = curve.slope(u);
    }
}
} // namespace detail

template <typename Curve>
double HysteresisProcessor::rate(double m, double h, double dHdt, double dir, double invA, double invScale,
                                 const Curve& curve) const noexcept
{
    // Divisions by the constants a and scale are hoisted out by the caller: this runs four
    // times per sample in a chain where each step waits for the previous one.
    const double u = (h + kAlpha * m) * invA * invScale;
    double l, slope;
    detail::curveAt(curve, u, l, slope);
    const double mDiff = Ms * l - m;
    const double deltaM = std::signbit(mDiff) == std::signbit(dir) ? 1.0 : 0.0;

    const double cm = c * msOverA;
    const double den = 1.0 - kAlpha * cm * slope;
    if (std::abs(den) < 1.0e-15)
        return 0.0;

    const double t2 = cm * dHdt * slope;
    const double t1den = dir * (1.0 - c) * k - kAlpha * mDiff;
    if (std::abs(t1den) < 1.0e-15)
        return t2 / den;
    return (dHdt * (1.0 - c) * deltaM * mDiff + t2 * t1den) / (t1den * den);
}

inline bool HysteresisProcessor::beginSample(double x, FieldStep& step) noexcept
{
    if (! std::isfinite(x))
    {
        resetState();
        return false;
    }

    c = cSmoother.getNextValue();

    step.hn = x < -kMaxField ? -kMaxField : (x > kMaxField ? kMaxField : x);
    const double dH = step.hn - H;
    const double dHdt = dH / T;
    step.dHdt = dHdt < -kMaxFieldRate ? -kMaxFieldRate : (dHdt > kMaxFieldRate ? kMaxFieldRate : dHdt);
    if (dH > 1.0e-12)
        delta = 1.0;
    else if (dH < -1.0e-12)
        delta = -1.0;
    step.hMid = 0.5 * (H + step.hn);
    step.invA = 1.0 / a;
    step.invScale = 1.0 / scale;
    return true;
}

inline double HysteresisProcessor::completeSample(const FieldStep& step, double mn) noexcept
{
    if (std::isfinite(mn) && std::abs(mn) <= kMaxMagnetisation)
    {
        M = mn;
        H = step.hn;
        return mn < -kOutputLimit ? -kOutputLimit : (mn > kOutputLimit ? kOutputLimit : mn);
    }

    // Diverged: restart from rest on the next sample.
    resetState();
    return 0.0;
}

template <typename Curve>
double HysteresisProcessor::rk4(const FieldStep& s, const Curve& curve) const noexcept
{
    const double k1 = rate(M, H, s.dHdt, delta, s.invA, s.invScale, curve);
    const double k2 = rate(M + T * k1 * 0.5, s.hMid, s.dHdt, delta, s.invA, s.invScale, curve);
    const double k3 = rate(M + T * k2 * 0.5, s.hMid, s.dHdt, delta, s.invA, s.invScale, curve);
    const double k4 = rate(M + T * k3, s.hn, s.dHdt, delta, s.invA, s.invScale, curve);
    return M + T * (k1 / 6.0 + k2 / 3.0 + k3 / 3.0 + k4 / 6.0);
}

template <typename Curve>
double HysteresisProcessor::processWith(double x, const Curve& curve) noexcept
{
    FieldStep step;
    if (! beginSample(x, step))
        return 0.0;
    return completeSample(step, rk4(step, curve));
}

template <typename Curve>
void HysteresisProcessor::processPairWith(HysteresisProcessor& p, HysteresisProcessor& q, double& x0, double& x1,
                                          const Curve& curve) noexcept
{
    FieldStep sp, sq;
    const bool vp = p.beginSample(x0, sp);
    const bool vq = q.beginSample(x1, sq);
    if (! (vp && vq))
    {
        x0 = vp ? p.completeSample(sp, p.rk4(sp, curve)) : 0.0;
        x1 = vq ? q.completeSample(sq, q.rk4(sq, curve)) : 0.0;
        return;
    }

    // The same arithmetic as rk4, for both models side by side.
    const double T0 = p.T, T1 = q.T;
    const double a1 = p.rate(p.M, p.H, sp.dHdt, p.delta, sp.invA, sp.invScale, curve);
    const double b1 = q.rate(q.M, q.H, sq.dHdt, q.delta, sq.invA, sq.invScale, curve);
    const double a2 = p.rate(p.M + T0 * a1 * 0.5, sp.hMid, sp.dHdt, p.delta, sp.invA, sp.invScale, curve);
    const double b2 = q.rate(q.M + T1 * b1 * 0.5, sq.hMid, sq.dHdt, q.delta, sq.invA, sq.invScale, curve);
    const double a3 = p.rate(p.M + T0 * a2 * 0.5, sp.hMid, sp.dHdt, p.delta, sp.invA, sp.invScale, curve);
    const double b3 = q.rate(q.M + T1 * b2 * 0.5, sq.hMid, sq.dHdt, q.delta, sq.invA, sq.invScale, curve);
    const double a4 = p.rate(p.M + T0 * a3, sp.hn, sp.dHdt, p.delta, sp.invA, sp.invScale, curve);
    const double b4 = q.rate(q.M + T1 * b3, sq.hn, sq.dHdt, q.delta, sq.invA, sq.invScale, curve);
    x0 = p.completeSample(sp, p.M + T0 * (a1 / 6.0 + a2 / 3.0 + a3 / 3.0 + a4 / 6.0));
    x1 = q.completeSample(sq, q.M + T1 * (b1 / 6.0 + b2 / 3.0 + b3 / 3.0 + b4 / 6.0));
}
} // namespace dsp_core
