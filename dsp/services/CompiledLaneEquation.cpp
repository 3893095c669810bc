/*
 * Turns equation text into a lookup table in two stages. compileLaneEquation() picks one formula
 * from the text and compiles it; synthesizeLaneLUT() then runs it through the evaluator's
 * variables x, n and m. The shaping form yields one value per table position, while the harmonic
 * form yields one weight per harmonic and the table is the weighted sum. The isHarmonic flag
 * stored by the compile selects the path, so a successful compile has to come first.
 */
#include "dsp/services/CompiledLaneEquation.h"

#include "dsp/services/ExpressionParser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace dsp_core::Services
{
namespace
{
constexpr int kMaxHarmonicWeights = 40;
static_assert(kMaxHarmonicWeights <= HarmonicLayer::kSharedMaxHarmonic, "the shared basis holds every row read");
// A table whose peak is no higher than this is not normalised, which avoids dividing by zero or
// blowing up rounding residue.
constexpr double kSilence = 1e-12;

bool isFiniteValue(double v) noexcept
{
    // NaN fails the comparison and infinity exceeds the largest double, so both give false.
    return std::abs(v) <= std::numeric_limits<double>::max();
}

double tablePosition(int j, int size) noexcept
{
    // Five entries sit at -1, -0.5, 0, 0.5 and 1. A single entry sits at -1, which avoids a
    // division by zero.
    return size > 1 ? 2.0 * j / (size - 1) - 1.0 : -1.0;
}
} // namespace

bool compileLaneEquation(const juce::String& text, bool normalize, CompiledLaneEquation& out)
{
    // Cleared before parsing, so that a failed compile cannot leave the formula of an earlier text
    // behind.
    out.evaluator.reset();
    out.sourceText = {};
    out.normalize = normalize;
    out.isHarmonic = false;

    const auto parsed = ExpressionParser::parse(text);
    juce::String formula;
    bool harmonic = false;
    if (parsed.hasShaping)
        formula = parsed.shapingExpression;
    else if (parsed.hasHarmonic)
    {
        formula = parsed.harmonicExpression;
        harmonic = true;
    }
    else
        return false;

    // Compiled in a local object first: `out` receives an evaluator only once the formula has been
    // accepted.
    auto evaluator = std::make_unique<ExpressionEvaluator>();
    if (! evaluator->compile(formula.toStdString()))
        return false;

    out.evaluator = std::move(evaluator);
    out.sourceText = text;
    out.isHarmonic = harmonic;
    return true;
}

bool synthesizeLaneLUT(CompiledLaneEquation& equation, double morph, const HarmonicLayer& layer, int tableSize,
                       std::vector<double>& out)
{
    if (equation.evaluator == nullptr)
        return false;

    auto& e = *equation.evaluator;
    const int size = std::max(0, tableSize);
    e.m = morph;
    out.assign(static_cast<std::size_t>(size), 0.0);

    if (! equation.isHarmonic)
    {
        // The evaluator is reused between renderings, so the variable that this form does not
        // sweep is set to a fixed value.
        e.n = 0.0;
        for (int j = 0; j < size; ++j)
        {
            e.x = tablePosition(j, size);
            const double v = e.evaluate();
            if (! isFiniteValue(v))
                return false;
            out[static_cast<std::size_t>(j)] = v;
        }
    }
    else
    {
        const int harmonics = std::min<int>(layer.maxHarmonic, kMaxHarmonicWeights);
        // Slot 0 is unused so that weights[j] belongs to harmonic j. The max keeps the size at 1
        // or more if the layer's limit is negative.
        std::vector<double> weights(static_cast<std::size_t>(std::max(0, harmonics) + 1), 0.0);
        e.x = 0.0;
        for (int j = 1; j <= harmonics; ++j)
        {
            e.n = j;
            const double c = e.evaluate();
            if (! isFiniteValue(c))
                return false;
            weights[static_cast<std::size_t>(j)] = c;
        }

        const bool useBasis = layer.basisReady && layer.basisSize == HarmonicLayer::kTableSize;

        // The basis sample of each table position, found once for all harmonics. At the
        // table's own size it is the position's own index, and the sums below run over
        // contiguous rows.
        std::vector<std::size_t> basisIndex(static_cast<std::size_t>(size));
        bool ownIndices = true;
        for (int k = 0; k < size; ++k)
        {
            // Rounds to the nearest basis sample: the three positions -1, 0 and 1 of a small table
            // go to index 0, the rounded middle and kTableSize - 1.
            const double index = std::round((1.0 + tablePosition(k, size)) * (HarmonicLayer::kTableSize - 1) * 0.5);
            const auto i = static_cast<std::size_t>(std::clamp(index, 0.0, HarmonicLayer::kTableSize - 1.0));
            basisIndex[static_cast<std::size_t>(k)] = i;
            ownIndices = ownIndices && i == static_cast<std::size_t>(k);
        }

        for (int j = 1; j <= harmonics; ++j)
        {
            const double c = weights[static_cast<std::size_t>(j)];
            // Decided per harmonic: one whose row is absent or of another length is evaluated
            // directly, while the others still read the basis.
            const bool fromBasis = useBasis && static_cast<std::size_t>(j) < layer.basis.size()
                                   && layer.basis[static_cast<std::size_t>(j)].size()
                                          == static_cast<std::size_t>(HarmonicLayer::kTableSize);
            // Each index was clamped to the row's range, so ownIndices also proves that k stays
            // inside the row.
            if (fromBasis && ownIndices)
            {
                const double* row = layer.basis[static_cast<std::size_t>(j)].data();
                for (int k = 0; k < size; ++k)
                    out[static_cast<std::size_t>(k)] += c * row[k];
            }
            else
            {
                for (int k = 0; k < size; ++k)
                {
                    const double h = fromBasis ? layer.basis[static_cast<std::size_t>(j)]
                                                            [basisIndex[static_cast<std::size_t>(k)]]
                                               : HarmonicLayer::evaluateHarmonic(j, tablePosition(k, size));
                    out[static_cast<std::size_t>(k)] += c * h;
                }
            }
        }

        // Finite but huge weights can still overflow the sum: that is no valid table either.
        if (! std::all_of(out.begin(), out.end(), isFiniteValue))
        {
            std::fill(out.begin(), out.end(), 0.0);
            return false;
        }
    }

    if (equation.normalize)
    {
        double peak = 0.0;
        for (const double v : out)
            peak = std::max(peak, std::abs(v));
        if (peak > kSilence)
        {
            // A peak of 4 gives a factor of 0.25, so the largest magnitude becomes 1 while signs
            // and zeros stay.
            const double inverse = 1.0 / peak;
            for (double& v : out)
                v *= inverse;
        }
    }
    return true;
}
} // namespace dsp_core::Services
