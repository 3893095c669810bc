#pragma once

#include <juce_core/juce_core.h>

namespace dsp_core::Services
{
// The two forms an equation text can hold: a shaping formula f(x) and a harmonic formula f(n).
struct ParsedEquation
{
    juce::String shapingExpression;  // trimmed; empty when absent
    juce::String harmonicExpression; // trimmed; empty when absent
    bool hasShaping = false;
    bool hasHarmonic = false;
};

// Splits equation text into its forms. A text without ";" is the shaping form when it
// contains the letter x (in either case, anywhere, names included), else the harmonic form.
// With ";" the first piece is the shaping and the second the harmonic form; later pieces
// are ignored.
class ExpressionParser
{
public:
    static ParsedEquation parse(const juce::String& text);
};
} // namespace dsp_core::Services
