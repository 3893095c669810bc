/*
 * Follows an equation from its text to a finished lane table. compileLaneEquation fills a record
 * with the evaluator and its settings, and synthesizeLaneLUT then evaluates that record, either at
 * every table position or as weights for a sum of harmonics. render() joins the two steps. Results
 * are compared with values computed directly here, and the harmonic layers are built once and
 * shared between tests. The last test demands identical bits from separate bases and from the
 * mixer.
 */
#include "dsp/ExpressionEvaluator.h"
#include "dsp/HarmonicLayer.h"
#include "dsp/LaneMixer.h"
#include "dsp/services/CompiledLaneEquation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using dsp_core::HarmonicLayer;
using dsp_core::Services::CompiledLaneEquation;
using dsp_core::Services::compileLaneEquation;
using dsp_core::Services::synthesizeLaneLUT;

namespace
{
constexpr int kSize = 16384;

// Index 0 maps to -1 and 16383 to 1. The count is even, so no sample falls on 0: the two in the
// middle, 8191 and 8192, lie at -1/16383 and 1/16383.
double position(int j)
{
    return 2.0 * j / 16383.0 - 1.0;
}

// Gives 0 for an empty table as well as for a silent one, so a test that cares about the
// difference has to check the size itself.
double peakOf(const std::vector<double>& table)
{
    double peak = 0.0;
    for (const double v : table)
        peak = std::max(peak, std::abs(v));
    return peak;
}

const HarmonicLayer& layer40()
{
    static const HarmonicLayer layer = [] {
        HarmonicLayer l(40);
        l.precomputeBasisFunctions();
        return l;
    }();
    return layer;
}

// Holds more harmonics than an equation uses, to show that the size of the layer does not leak
// into the result.
const HarmonicLayer& layer200()
{
    static const HarmonicLayer layer = [] {
        HarmonicLayer l(200);
        l.precomputeBasisFunctions();
        return l;
    }();
    return layer;
}

// Compiles and renders; the table is left empty when the compile fails.
bool render(const juce::String& text, double morph, std::vector<double>& table, bool normalize = true,
            const HarmonicLayer& layer = layer40())
{
    CompiledLaneEquation equation;
    // Returning here leaves the caller's vector as it was, so a reused table keeps the values of
    // an earlier render.
    if (! compileLaneEquation(text, normalize, equation))
        return false;
    return synthesizeLaneLUT(equation, morph, layer, kSize, table);
}
} // namespace

TEST(LaneEquationCompile, AcceptsTheLibrarySyntaxAndRejectsErrors)
{
    struct Case
    {
        const char* text;
        bool compiles;
    };
    // A number directly before a name multiplies, so "2x" and "3x" are valid. Blank text, unknown
    // names such as y or foo and incomplete syntax are refused.
    const std::vector<Case> cases {
        { "tanh(2x)", true },
        { "tanh(2*x)", true },
        { "sin(pi*x) + epsilon", true },
        { "clamp(-1, 3x, 1)", true },
        { "pow(abs(x), 0.5) * exp(-m) + log(2)", true },
        { "x < 0 ? -x*x : x*x", true },
        { "if (x < 0, -x, x*x)", true },
        { "repeat x += 0.25 until (x >= 1)", true },
        { "1/n", true },
        { "", false },
        { "   ", false },
        { "sin(x", false },
        { "foo(x)", false },
        { "y*x", false },
        { "x +* 2", false },
    };
    for (const auto& c : cases)
    {
        CompiledLaneEquation equation;
        EXPECT_EQ(compileLaneEquation(c.text, true, equation), c.compiles) << "'" << c.text << "'";
        // The evaluator pointer has to agree with the return value, since later code can tell an
        // empty record by it alone.
        EXPECT_EQ(equation.evaluator != nullptr, c.compiles) << "'" << c.text << "'";
    }
}

TEST(LaneEquationCompile, RecordHoldsTheOutcome)
{
    CompiledLaneEquation equation;
    EXPECT_TRUE(equation.normalize);

    ASSERT_TRUE(compileLaneEquation("sin(x); 1/n", false, equation));
    // The record keeps the whole text, including the harmonic part that is not rendered.
    EXPECT_EQ(equation.sourceText, juce::String("sin(x); 1/n"));
    EXPECT_FALSE(equation.isHarmonic); // the shaping part wins
    EXPECT_FALSE(equation.normalize);

    ASSERT_TRUE(compileLaneEquation("1/n", true, equation));
    EXPECT_TRUE(equation.isHarmonic);
    EXPECT_TRUE(equation.normalize);

    // A failed compile empties the record first.
    EXPECT_FALSE(compileLaneEquation("sin(", false, equation));
    EXPECT_EQ(equation.evaluator, nullptr);
    EXPECT_TRUE(equation.sourceText.isEmpty());
    EXPECT_FALSE(equation.isHarmonic);
    // The record had normalize set to true before this call and a new record starts with true as
    // well, yet it is false now, matching the argument of the failed call.
    EXPECT_FALSE(equation.normalize);
}

TEST(LaneEquationCompile, KnowsWhetherTheFormulaNamesTheMorph)
{
    struct Case
    {
        const char* text;
        bool usesMorph;
    };
    // Text is split at ";", so the two "var" cases compile only their declaration. In the vector
    // case the m sits in the initialiser, inside the piece that is compiled.
    const std::vector<Case> cases {
        { "x * x", false },
        { "1/n", false },
        { "var k := 2; k * x", false },
        { "x + m", true },
        { "x * M", true }, // names are case-blind
        { "tanh(2x(1 + m))", true },
        { "x + 0 * m", true }, // named counts, even where it cancels
        { "var v[3] := {m, 1, 2}; v[0] * x", true },
    };
    for (const auto& c : cases)
    {
        CompiledLaneEquation equation;
        ASSERT_TRUE(compileLaneEquation(c.text, true, equation)) << c.text;
        EXPECT_EQ(equation.evaluator->usesMorph(), c.usesMorph) << c.text;
    }

    // Nothing compiled: no promise that m does not matter.
    EXPECT_TRUE(dsp_core::ExpressionEvaluator().usesMorph());
}

TEST(LaneEquationRender, ShapingFormSamplesTheTablePositions)
{
    // Without normalising the table holds the plain function values, which serve as the baseline
    // for the normalised render below.
    std::vector<double> raw;
    ASSERT_TRUE(render("tanh(2x)", 0.0, raw, false));
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(kSize));
    EXPECT_DOUBLE_EQ(raw[0], std::tanh(-2.0));
    EXPECT_DOUBLE_EQ(raw[1000], std::tanh(2.0 * position(1000)));
    EXPECT_DOUBLE_EQ(raw[kSize - 1], std::tanh(2.0));

    std::vector<double> normalized;
    ASSERT_TRUE(render("tanh(2x)", 0.0, normalized));
    // tanh(2x) is largest in size at the ends, so normalising divides every value by tanh(2) and
    // the last one becomes 1.
    EXPECT_DOUBLE_EQ(peakOf(normalized), 1.0);
    EXPECT_DOUBLE_EQ(normalized[kSize - 1], 1.0);
    EXPECT_NEAR(normalized[1000], raw[1000] / std::tanh(2.0), 1e-15);
}

TEST(LaneEquationRender, KnownTables)
{
    struct Case
    {
        const char* what;
        const char* text;
        double morph;
        int index;
        double expected;
    };
    // Normalising divides by the peak: 0.25 × x has the peak 0.25 and turns back into x. A table
    // of zeros has no peak to divide by and must stay zero. 1/x is largest next to the centre,
    // 16383 at index 8192 and -16383 at 8191, which become 1 and -1.
    const std::vector<Case> cases {
        // exp(-n) contains an x, so it is the shaping form: n = 0 renders a constant 1.
        { "shaping form read as such", "exp(-n)", 0.0, 123, 1.0 },
        { "x*m at morph 0 is silent", "x*m", 0.0, 16000, 0.0 },
        { "x*m at morph 1 is the identity", "x*m", 1.0, 16000, position(16000) },
        { "x*m at morph 0.25 normalises to the identity", "x*m", 0.25, 4000, position(4000) },
        { "constant 0 stays all zeros", "0*x", 0.0, 8000, 0.0 },
        { "1/x peaks at the centre", "1/x", 0.0, 8192, 1.0 },
        { "1/x peaks at the centre (left)", "1/x", 0.0, 8191, -1.0 },
    };
    for (const auto& c : cases)
    {
        std::vector<double> table;
        ASSERT_TRUE(render(c.text, c.morph, table)) << c.what;
        EXPECT_NEAR(table[static_cast<std::size_t>(c.index)], c.expected, 1e-12) << c.what;
    }

    std::vector<double> silent;
    ASSERT_TRUE(render("0", 0.0, silent)); // harmonic form of zero weights
    EXPECT_EQ(peakOf(silent), 0.0);
}

TEST(LaneEquationRender, HarmonicFormSumsWeightedHarmonics)
{
    std::vector<double> raw;
    ASSERT_TRUE(render("1/n", 0.0, raw, false));
    // The indices cover both ends, a sample beside the centre and places in between.
    for (const int k : { 0, 100, 5000, 8191, 12000, 16383 })
    {
        double expected = 0.0;
        for (int j = 1; j <= 40; ++j)
            expected += HarmonicLayer::evaluateHarmonic(j, position(k)) / j;
        EXPECT_NEAR(raw[static_cast<std::size_t>(k)], expected, 1e-12) << "index " << k;
    }

    // Only the first 40 weights count, whatever the layer holds.
    std::vector<double> with200;
    ASSERT_TRUE(render("1/n", 0.0, with200, false, layer200()));
    EXPECT_EQ(with200, raw);

    // A layer whose basis is not built gives the same values from the formulas.
    HarmonicLayer unbuilt(40);
    std::vector<double> computed;
    ASSERT_TRUE(render("1/n", 0.0, computed, false, unbuilt));
    for (std::size_t k = 0; k < raw.size(); ++k)
        ASSERT_NEAR(computed[k], raw[k], 1e-12) << "index " << k;

    std::vector<double> normalized;
    ASSERT_TRUE(render("1/n", 0.0, normalized));
    EXPECT_NEAR(peakOf(normalized), 1.0, 1e-15);

    // A table of another size takes the basis sample nearest to each of its positions.
    CompiledLaneEquation equation;
    ASSERT_TRUE(compileLaneEquation("1/n", false, equation));
    constexpr int kSmall = 4097;
    std::vector<double> small;
    ASSERT_TRUE(synthesizeLaneLUT(equation, 0.0, layer40(), kSmall, small));
    ASSERT_EQ(small.size(), static_cast<std::size_t>(kSmall));
    for (const int k : { 0, 1, 2048, 3001, 4096 })
    {
        const double x = 2.0 * k / (kSmall - 1) - 1.0;
        // Positions are matched to the nearest basis sample, with halves rounded up: k = 1 gives
        // 3.9998 and takes sample 4, k = 2048 gives 8191.5 and takes 8192, k = 4096 takes the last
        // one, 16383.
        const auto i = static_cast<std::size_t>(std::round((1.0 + x) * (kSize - 1) * 0.5));
        double expected = 0.0;
        for (int j = 1; j <= 40; ++j)
            expected += layer40().basis[static_cast<std::size_t>(j)][i] / j;
        EXPECT_DOUBLE_EQ(small[static_cast<std::size_t>(k)], expected) << "index " << k;
    }
}

TEST(LaneEquationRender, InvalidValuesFail)
{
    struct Case
    {
        const char* what;
        const char* text;
    };
    // One bad value is enough to fail the whole render: 1/(x+1) is infinite only at the first
    // position, and 1/(n-2) only for the second harmonic.
    for (const auto& c :
         { Case { "NaN for x < 0", "sqrt(x)" }, Case { "log of negatives", "log(x)" },
           Case { "division by zero at x = -1", "1/(x+1)" }, Case { "NaN harmonic weight", "n == 3 ? sqrt(-1) : 1" },
           Case { "infinite harmonic weight", "1/(n-2)" } })
    {
        std::vector<double> table;
        EXPECT_FALSE(render(c.text, 0.0, table)) << c.what;
        // A render that fails on a value still leaves a table of full size, unlike one that fails
        // for lack of an evaluator.
        EXPECT_EQ(table.size(), static_cast<std::size_t>(kSize)) << c.what;
    }

    // NaN at the last position only: every earlier value is written, the last stays 0.
    std::vector<double> table;
    // The last position is exactly 1, so "x < 1" is false there and nowhere else.
    ASSERT_FALSE(render("x < 1 ? x : sqrt(-1)", 0.0, table, false));
    EXPECT_DOUBLE_EQ(table[kSize - 2], position(kSize - 2));
    EXPECT_EQ(table[kSize - 1], 0.0);

    // A bad harmonic weight leaves the whole table silent.
    ASSERT_FALSE(render("n == 40 ? sqrt(-1) : 1", 0.0, table, false));
    EXPECT_EQ(peakOf(table), 0.0);

    // Finite weights whose sum overflows are no valid table either.
    ASSERT_FALSE(render("1e308", 0.0, table, false));
    // 1e308 is itself finite, but the largest double is about 1.8e308, so adding up a few
    // harmonics overflows. The table must then be silent, not partly filled.
    EXPECT_EQ(peakOf(table), 0.0);
}

TEST(LaneEquationRender, EmptyRecordFailsWithoutTouchingTheTable)
{
    // A new record has no evaluator. The render must notice that before it resizes the vector, so
    // the three values survive.
    CompiledLaneEquation empty;
    std::vector<double> table { 1.0, 2.0, 3.0 };
    EXPECT_FALSE(synthesizeLaneLUT(empty, 0.0, layer40(), kSize, table));
    EXPECT_EQ(table, (std::vector<double> { 1.0, 2.0, 3.0 }));
}

TEST(LaneEquationRender, EvaluatorKeepsMorphBetweenRenders)
{
    CompiledLaneEquation equation;
    ASSERT_TRUE(compileLaneEquation("x + m", false, equation));
    std::vector<double> table;
    ASSERT_TRUE(synthesizeLaneLUT(equation, 0.5, layer40(), kSize, table));
    // The first position is -1, so x + m is -1 + 0.5.
    EXPECT_DOUBLE_EQ(table[0], -0.5);
    EXPECT_DOUBLE_EQ(equation.evaluator->m, 0.5);
    ASSERT_TRUE(synthesizeLaneLUT(equation, -0.25, layer40(), kSize, table));
    // The last position is 1, and 1 - 0.25 = 0.75. The render has to write its own morph into the
    // evaluator first; with the 0.5 left over from the previous render this would be 1.5.
    EXPECT_DOUBLE_EQ(table[kSize - 1], 0.75);
}

// The mixer once built its own basis of rows 0..200 and the expression handler one of rows
// 0..40; both now read the process's shared one. Every equation lane must render to the
// same bits as it did with either.
TEST(LaneEquationRender, SharedBasisRendersBitIdenticallyToTheFormerOwnBases)
{
    // Both forms are present. The text with "exp" is a shaping form because of the x in that name,
    // and at morph 1 its factor 1 - m makes it silent; sin(n*m)/n is silent at morph 0. So
    // all-zero tables are compared as well.
    const char* texts[] = {
        "1/n", "(-1)^n/(n*n)", "sin(n*m)/n", "n < 5 ? 1 : 0.1/n", "exp(-n*0.2)*(1-m)", "sin(x*3.1)*0.7", "tanh(3x)+m*x"
    };
    const double morphs[] = { 0.0, 0.37, 1.0 };
    // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal. The sizes are
    // compared first so that memcmp cannot read beyond the shorter table.
    const auto sameBits = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };

    for (const char* text : texts)
        for (const double morph : morphs)
        {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(morph));
            std::vector<double> own200, own40, shared;
            ASSERT_TRUE(render(text, morph, own200, true, layer200()));
            ASSERT_TRUE(render(text, morph, own40, true, layer40()));
            ASSERT_TRUE(render(text, morph, shared, true, HarmonicLayer::shared()));
            EXPECT_TRUE(sameBits(shared, own200));
            EXPECT_TRUE(sameBits(shared, own40));

            // The mixer's own regeneration of an equation lane.
            dsp_core::LaneMixer mixer;
            // Type and text have to be set before the lane is regenerated. The result is compared
            // with a normalised render, so a lane must also normalise unless told otherwise.
            mixer.setLaneContentType(0, dsp_core::LaneContentType::Equation);
            mixer.setLaneEquationText(0, text);
            mixer.resynthesizeMorphableLanes(morph);
            EXPECT_TRUE(sameBits(mixer.getLane(0)->curve, own200));
        }
}
