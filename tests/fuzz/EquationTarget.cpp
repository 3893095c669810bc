// Equation text (typed, or read from a state, a preset or a download) through the lane
// equation wrapper as a lane's rebuild uses it, and through the bounded evaluator itself. The
// first byte gives the morph value; the rest is the text. A run past its loop budget, or any
// library failure, must come back as a refused compile or a NaN, within the time-out.
#include "FuzzSupport.h"

#include "dsp/ExpressionEvaluator.h"
#include "dsp/HarmonicLayer.h"
#include "dsp/services/CompiledLaneEquation.h"
#include "services/common/Utf8Text.h"

#include <cmath>
#include <vector>

namespace
{
// The rendering below takes a few hundred points: the per-point work is the same as a lane's
// 16384, and the fuzzer tries many more formulas.
constexpr int kPoints = 257;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const double morph = data[0] / 255.0;
    // As a state, a preset or a download hands the text over: read strictly as UTF-8.
    const auto text = Service::Utf8Text::fromBytes(data + 1, size - 1);

    dsp_core::Services::CompiledLaneEquation equation;
    const bool compiled = dsp_core::Services::compileLaneEquation(text, (data[0] & 1) != 0, equation);
    GRS_FUZZ_CHECK(compiled == (equation.evaluator != nullptr), "compile result and evaluator disagree");
    if (compiled)
    {
        GRS_FUZZ_CHECK(equation.sourceText == text, "source text");
        std::vector<double> table;
        const bool rendered = dsp_core::Services::synthesizeLaneLUT(equation, morph, dsp_core::HarmonicLayer::shared(),
                                                                    kPoints, table);
        GRS_FUZZ_CHECK(table.size() == static_cast<size_t>(kPoints), "table size");
        if (rendered)
            for (const double v : table)
                GRS_FUZZ_CHECK(std::isfinite(v), "a rendered value that is not finite");
    }
    else
    {
        GRS_FUZZ_CHECK(equation.sourceText.isEmpty(), "a refused compile kept its text");
    }

    // The evaluator itself, on the whole text as one formula.
    dsp_core::ExpressionEvaluator evaluator;
    if (evaluator.compile(text.toStdString()))
    {
        for (const double x : { -1.0, 0.0, 0.5, 1.0 })
        {
            evaluator.x = x;
            evaluator.n = 1.0 + x;
            evaluator.m = morph;
            evaluator.evaluate();
        }
    }
    else
    {
        GRS_FUZZ_CHECK(! evaluator.isCompiled(), "a refused compile left a formula");
        GRS_FUZZ_CHECK(std::isnan(evaluator.evaluate()), "an uncompiled evaluator gave a number");
    }
    return 0;
}
