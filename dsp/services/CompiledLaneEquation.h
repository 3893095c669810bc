#pragma once

#include "dsp/ExpressionEvaluator.h"
#include "dsp/HarmonicLayer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace dsp_core::Services
{
// A compiled lane equation: empty (no evaluator) until a compile succeeds, and emptied at
// the start of every compile. Used by one thread at a time: rendering writes its variables.
struct CompiledLaneEquation
{
    std::unique_ptr<ExpressionEvaluator> evaluator;
    juce::String sourceText; // the whole text of the last successful compile
    bool normalize = true;   // the rendered table is peak-normalised
    bool isHarmonic = false; // the compiled formula is the harmonic form f(n)
};

// Compiles the shaping form of the text when it has one, else its harmonic form. False for
// empty text, a syntax error, an unknown name or a refused formula (out then stays empty).
bool compileLaneEquation(const juce::String& text, bool normalize, CompiledLaneEquation& out);

// Renders the compiled equation at a morph value into tableSize samples. Shaping form: the
// formula at x = 2j/(tableSize - 1) - 1. Harmonic form: the sum of harmonics 1..40 (at most
// the layer's) weighted by the formula at n = 1, 2, .... False when nothing is compiled
// (out untouched) or a value is NaN or infinite (the values before it are kept, the rest 0;
// a bad harmonic weight leaves all zeros).
bool synthesizeLaneLUT(CompiledLaneEquation& equation, double morph, const HarmonicLayer& layer, int tableSize,
                       std::vector<double>& out);
} // namespace dsp_core::Services
