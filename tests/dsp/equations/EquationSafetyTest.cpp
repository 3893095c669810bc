// Equation texts arrive from presets, host states and downloads: a formula must not be
// able to hang the host with a loop or exhaust its memory with a vector.

#include "dsp/ExpressionEvaluator.h"
#include "dsp/HarmonicLayer.h"
#include "dsp/services/CompiledLaneEquation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using dsp_core::ExpressionEvaluator;
using dsp_core::HarmonicLayer;
using dsp_core::Services::CompiledLaneEquation;
using dsp_core::Services::compileLaneEquation;
using dsp_core::Services::synthesizeLaneLUT;

namespace
{
// Builds the 40-harmonic layer on the first call and hands out the same object afterwards, because
// precomputing the basis for each render would be repeated work. It is returned const, so no test
// can change it for the next one.
const HarmonicLayer& layer()
{
    static const HarmonicLayer layer = [] {
        HarmonicLayer l(40);
        l.precomputeBasisFunctions();
        return l;
    }();
    return layer;
}
} // namespace

// The wrapper guards every formula handed to it, statements and all. (Lane texts are split
// at ";" before they reach it, so multi-statement formulas are tested here directly.)
TEST(EquationSafety, RunawayLoopsFailTheEvaluation)
{
    // Some of these loops never end and others do so only on paper: 1e6 × 1e6 and 1e4 × 1e4 × 1e4
    // are both 1e12 passes. So the guard has to limit the work done, across nested loops too;
    // spotting a condition that stays true would not be enough.
    const std::vector<std::string> texts {
        "while (x < 2) { x }",
        "repeat x until (x > 5)",
        "var k := 0; repeat k += 1; until (k < 0); x",
        "for (var i := 0; i < 1e12; i += 1) { x }",
        "for (var i := 0; i < 1e6; i += 1) { for (var j := 0; j < 1e6; j += 1) { x } }",
        "var s := 0; for (var i := 0; i < 1e4; i += 1) { for (var j := 0; j < 1e4; j += 1) "
        "{ for (var k := 0; k < 1e4; k += 1) { s += x } } }; s",
        "while (x < 2) { while (x < 3) { while (x < 4) { while (x < 5) { m } } } }",
    };
    for (const auto& text : texts)
    {
        ExpressionEvaluator evaluator;
        // The texts are valid formulas and must compile. The guard acts during evaluation and
        // reports through the NaN checked below.
        ASSERT_TRUE(evaluator.compile(text)) << text;
        evaluator.x = 0.5;
        EXPECT_TRUE(std::isnan(evaluator.evaluate())) << text;
        // The evaluator stays usable after a violation.
        evaluator.x = 0.25;
        // The new x keeps the loops running as well (0.25 < 2, 0.25 is not > 5), so the guard has
        // to trip again on a second call to the same evaluator.
        EXPECT_TRUE(std::isnan(evaluator.evaluate())) << text;
    }
}

TEST(EquationSafety, BoundedLoopsStillWork)
{
    struct Case
    {
        std::string text;
        double x;
        double expected;
    };
    // The reference adds the same terms in the same order as the first formula does with x = 0.3,
    // so the two sums agree within the small tolerance.
    double series = 0.0;
    for (int i = 1; i <= 200; ++i)
        series += std::sin(i * 0.3) / i;
    // These cases set a floor for the guard: 50 × 50 = 2500 inner passes and a single loop of 9000
    // passes must both finish within one evaluation. Lowering the limit below that breaks ordinary
    // series formulas.
    const std::vector<Case> cases {
        { "var s := 0; for (var i := 1; i <= 200; i += 1) { s += sin(i*x)/i; }; s", 0.3, series },
        { "var s := 0; for (var i := 0; i < 50; i += 1) { for (var j := 0; j < 50; j += 1) { s += 1 } }; s*x", 1.0,
          2500.0 },
        { "var k := 0; while (k < 9000) { k += 1 }; k*x", -1.0, -9000.0 },
    };
    for (const auto& c : cases)
    {
        ExpressionEvaluator evaluator;
        ASSERT_TRUE(evaluator.compile(c.text)) << c.text;
        evaluator.x = c.x;
        EXPECT_NEAR(evaluator.evaluate(), c.expected, 1e-9) << c.text;
    }
}

TEST(EquationSafety, RunawayLoopsInLaneEquationsFailTheRender)
{
    // The text with the leading ";" has an empty shaping part, so its loop runs as a harmonic
    // weight; n stays within the 40 harmonics and never reaches 100. The other texts contain an x
    // and loop at a table position. Both ways of rendering need the guard.
    for (const char* text : { "while (x < 2) { x }", "repeat x until (x > 5)", "; while (n < 100) { n }",
                              "while (x < 2) { while (x < 3) { m } }" })
    {
        CompiledLaneEquation equation;
        ASSERT_TRUE(compileLaneEquation(text, true, equation)) << text;
        std::vector<double> table;
        // Compiling succeeds, so the failure has to come out of the render as its return value.
        EXPECT_FALSE(synthesizeLaneLUT(equation, 0.0, layer(), 16384, table)) << text;
    }

    // A loop that ends renders.
    CompiledLaneEquation equation;
    // From x = -1 the body runs eight times (8 × 0.25 = 2) before x >= 1 holds. The formula
    // changes x itself, so every table position has to start from its own fresh x.
    ASSERT_TRUE(compileLaneEquation("repeat x += 0.25 until (x >= 1)", false, equation));
    std::vector<double> table;
    EXPECT_TRUE(synthesizeLaneLUT(equation, 0.0, layer(), 16384, table));
}

// The library checks a constant index when it compiles and no other index ever: an index
// computed at run time could read or write outside the vector.
TEST(EquationSafety, AVectorIndexThatIsNoPlainNumberIsRefused)
{
    // What counts is how the index is written, not its value: "0 + 1" lies well within eight
    // elements and is refused all the same, as is a minus sign before a digit.
    for (const char* text : { "var v[4] := {4}; v[2n] * x", "var v[4]; v[x * 1000]", "var v[2]; v[-1] + x",
                              "var v[2]; v[n] := 1; x", "var v[8]; v[0 + 1]" })
    {
        ExpressionEvaluator evaluator;
        EXPECT_FALSE(evaluator.compile(text)) << text;
    }
    // A literal index may be read and assigned, empty brackets on a declared vector are allowed,
    // and initialisers may hold variables such as m.
    for (const char* text : { "var v[3] := {m, 1, 2}; v[0] * x", "var v[3]; v[] * x", "var v[2]; v[1] := x; v[1]" })
    {
        ExpressionEvaluator evaluator;
        EXPECT_TRUE(evaluator.compile(text)) << text;
    }
}

TEST(EquationSafety, OversizedVectorsAreRefused)
{
    // 65537 is one element over the limit. The two vectors of 40000 would each fit, but their
    // 80000 together do not. Sizes that are computed, or hidden inside the size expression of
    // another vector, have to be caught too, and a missing size or bracket is refused as well.
    const std::vector<std::string> refused {
        "var v[1000000000]; x",
        "var v[2e9]; x",
        "var v[round(pi*1e8)]; x",
        "var v[65537]; x",
        "var a[40000]; var b[40000]; x",
        "var a[{var b[1e9]; 5}]; x",
        "var v[]; x",
        "var v[1e9",
    };
    for (const auto& text : refused)
    {
        ExpressionEvaluator evaluator;
        EXPECT_FALSE(evaluator.compile(text)) << text;
    }
    // Lane texts are split before they compile, so the limit is checked on each route: a single
    // piece without x is a harmonic form, text before a ";" a shaping form, text after it a
    // harmonic form.
    for (const char* text : { "var v[1e9]", "var v[2e9]; 1/n", "; var v[5e8]" })
    {
        CompiledLaneEquation equation;
        EXPECT_FALSE(compileLaneEquation(text, true, equation)) << text;
    }

    ExpressionEvaluator small;
    // v[0] loses its initial 1 to x, and v[15] lies beyond the three initialisers and must read as
    // 0, so the sum is -0.5 + 0.
    ASSERT_TRUE(small.compile("var v[16] := {1, 2, 3}; v[0] := x; v[0] + v[15]"));
    small.x = -0.5;
    EXPECT_DOUBLE_EQ(small.evaluate(), -0.5);

    ExpressionEvaluator atLimit;
    // 65536 elements are still accepted; together with the refused 65537 above this pins the limit
    // exactly.
    ASSERT_TRUE(atLimit.compile("var v[65536]; v[100] := x; v[100]"));
    atLimit.x = 0.75;
    EXPECT_DOUBLE_EQ(atLimit.evaluate(), 0.75);
}

TEST(EquationSafety, EvaluatorWithoutFormulaGivesNaN)
{
    ExpressionEvaluator evaluator;
    EXPECT_FALSE(evaluator.isCompiled());
    EXPECT_TRUE(std::isnan(evaluator.evaluate()));

    ASSERT_TRUE(evaluator.compile("x*2 + n - m"));
    // 0.5 × 2 + 3 - 1 = 3, which takes all three variables to reach the formula.
    evaluator.x = 0.5;
    evaluator.n = 3.0;
    evaluator.m = 1.0;
    EXPECT_DOUBLE_EQ(evaluator.evaluate(), 3.0);

    // A failed compile leaves nothing compiled.
    EXPECT_FALSE(evaluator.compile("x +"));
    EXPECT_FALSE(evaluator.isCompiled());
    // Had the earlier formula survived the failed compile, this would still give 3.
    EXPECT_TRUE(std::isnan(evaluator.evaluate()));
}

TEST(EquationSafety, HostileTextsNeverThrow)
{
    // The byte string is built with an explicit length of 4; without it the text would end at the
    // zero byte and lose the x behind it.
    const std::vector<std::string> texts {
        std::string(5000, '('),
        std::string(20000, '-') + "x",
        "x" + std::string(3000, '+') + "1",
        "return [x]",
        std::string("\xff\xfe\0x", 4),
        "var x := 3; x",
        "~{x; 1; 2}",
        "switch { case x < 0 : -1; default : 1; }",
        "while (true) { x }",
    };
    for (const auto& text : texts)
    {
        // Only an exception fails here. Whether a text compiles or renders is left open, and a
        // text that compiles is also run, so that the evaluation is covered too.
        EXPECT_NO_THROW({
            ExpressionEvaluator evaluator;
            if (evaluator.compile(text))
                (void) evaluator.evaluate();
            CompiledLaneEquation equation;
            std::vector<double> table;
            if (compileLaneEquation(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), true, equation))
                (void) synthesizeLaneLUT(equation, 0.0, layer(), 16384, table);
        }) << text.substr(0, 40);
    }
}
