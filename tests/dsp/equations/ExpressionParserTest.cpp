/*
 * Checks how a lane text is divided into a shaping and a harmonic expression, by parsing a table
 * of texts and comparing both parts and their flags.
 */
#include "dsp/services/ExpressionParser.h"

#include <gtest/gtest.h>

#include <vector>

using dsp_core::Services::ExpressionParser;

TEST(ExpressionParser, SplitsTextIntoItsForms)
{
    struct Case
    {
        const char* text;
        const char* shaping;
        const char* harmonic;
        bool hasShaping;
        bool hasHarmonic;
    };
    // With a ";" the place decides, not the letters: "a" becomes the shaping form without any x.
    // Pieces are trimmed, a third piece is dropped, and an empty or blank piece leaves its flag
    // false.
    const std::vector<Case> cases {
        { "tanh(2x)", "tanh(2x)", "", true, false },
        { "  tanh(2x)  ", "tanh(2x)", "", true, false },
        { "1/n", "", "1/n", false, true },
        // The letter x anywhere makes a single piece the shaping form, inside names too.
        { "exp(-n)", "exp(-n)", "", true, false },
        { "X*2", "X*2", "", true, false },
        { "sin(x); 1/n", "sin(x)", "1/n", true, true },
        { "x;", "x", "", true, false },
        { "; 1/n", "", "1/n", false, true },
        { "a ; b ; c", "a", "b", true, true },
        { ";;", "", "", false, false },
        { "", "", "", false, false },
        { " \t\n", "", "", false, false },
    };
    for (const auto& c : cases)
    {
        const auto parsed = ExpressionParser::parse(c.text);
        EXPECT_EQ(parsed.shapingExpression, juce::String(c.shaping)) << "'" << c.text << "'";
        EXPECT_EQ(parsed.harmonicExpression, juce::String(c.harmonic)) << "'" << c.text << "'";
        EXPECT_EQ(parsed.hasShaping, c.hasShaping) << "'" << c.text << "'";
        EXPECT_EQ(parsed.hasHarmonic, c.hasHarmonic) << "'" << c.text << "'";
    }
}
