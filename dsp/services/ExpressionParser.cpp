/*
 * Cuts equation text at semicolons and flags each form that is present, so callers can test the
 * flags instead of the strings; blank text sets neither flag.
 */
#include "dsp/services/ExpressionParser.h"

namespace dsp_core::Services
{
ParsedEquation ExpressionParser::parse(const juce::String& text)
{
    ParsedEquation parsed;
    if (text.trim().isEmpty())
        return parsed;

    // Every ";" separates, so empty pieces count (a trailing ";" leaves an empty second piece).
    juce::StringArray pieces;
    pieces.addTokens(text, ";", {});

    if (pieces.size() == 1)
    {
        const auto piece = pieces[0].trim();
        // "x*x" is taken as shaping and "1/n" as harmonic, but "exp(n)" also counts as shaping
        // because of the letter in the function name.
        if (piece.containsAnyOf("xX"))
        {
            parsed.shapingExpression = piece;
            parsed.hasShaping = true;
        }
        else
        {
            parsed.harmonicExpression = piece;
            parsed.hasHarmonic = true;
        }
        return parsed;
    }

    parsed.shapingExpression = pieces[0].trim();
    parsed.hasShaping = parsed.shapingExpression.isNotEmpty();
    parsed.harmonicExpression = pieces[1].trim();
    parsed.hasHarmonic = parsed.harmonicExpression.isNotEmpty();
    return parsed;
}
} // namespace dsp_core::Services
