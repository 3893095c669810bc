// The colour ramps follow the theme through the framework's HSB conversion, and every
// token record rebuilds itself only after the theme's version moved.
#include "ui_core/DesignTokens.h"
#include "ui_core/ThemeOverrides.h"

#include "support/ThemeScope.h"

#include <gtest/gtest.h>

namespace
{
using namespace DesignTokens;

// Colours are compared as text so that a failure prints something like FFE66057, which can be
// matched to the tables by eye.
juce::String hex(juce::Colour c)
{
    return juce::String::toHexString((juce::int64) c.getARGB()).toUpperCase();
}

struct RampCase
{
    char ramp;
    unsigned int step;
    juce::uint32 argb;
};

juce::Colour rampColour(char ramp, unsigned int step)
{
    // 'N' is neutral and 'P' is primary; any other letter falls through to secondary, so a typing
    // error in a table would quietly test the wrong ramp.
    return ramp == 'N' ? Scale::neutral(step) : ramp == 'P' ? Scale::primary(step) : Scale::secondary(step);
}

TEST(DesignTokens, RampsAtTheInitialTheme)
{
    // The table below holds only at these two hues. Stopping here points at a theme left changed
    // by another test, instead of failing row after row.
    ASSERT_FLOAT_EQ(ThemeOverrides::instance().primaryHue, 0.011f);
    ASSERT_FLOAT_EQ(ThemeOverrides::instance().secondaryHue, 0.086f);
    // The framework rounds 0.30 x 255 = 76.5 to even: 0x4C.

    const RampCase cases[] = {
        { 'N', 0, 0xFF121111 },  { 'N', 1, 0xFF1A1919 }, { 'N', 2, 0xFF242222 }, { 'N', 3, 0xFF2E2C2C },
        { 'N', 4, 0xFF454141 },  { 'N', 5, 0xFF736D6D }, { 'N', 6, 0xFFA39D9D }, { 'N', 7, 0xFFBFB8B7 },
        { 'N', 8, 0xFFD4CECE },  { 'N', 9, 0xFFF0EAE9 }, { 'P', 0, 0xFF4C0904 }, { 'P', 6, 0xFFE66057 },
        { 'P', 10, 0xFFFC8D85 }, { 'S', 0, 0xFF4C2700 }, { 'S', 6, 0xFFE68A29 }, { 'S', 10, 0xFFFCB05F },
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(rampColour(c.ramp, c.step)), hex(juce::Colour(c.argb))) << c.ramp << c.step;
}

TEST(DesignTokens, NeutralClampsItsStepsAndHueWraps)
{
    // Neutral ends at step 9 and primary at step 10; a larger step gives the last colour instead
    // of reading past the end.
    EXPECT_EQ(Scale::neutral(10), Scale::neutral(9));
    EXPECT_EQ(Scale::neutral(1000), Scale::neutral(9));
    EXPECT_EQ(Scale::primary(11), Scale::primary(10));

    grs_test::ThemeScope theme;
    // The ramp functions read the theme at the time of the call, so no version bump is needed
    // between these steps. At hue 0 green and blue are equal, hence E6 57 57, and hue 1 must come
    // round to the same red.
    theme->primaryHue = 0.0f;
    const auto atZero = Scale::primary(6);
    theme->primaryHue = 1.0f;
    EXPECT_EQ(hex(Scale::primary(6)), hex(atZero));
    EXPECT_EQ(hex(atZero), "FFE65757");
}

TEST(DesignTokens, SaturationScaleRecolours)
{
    grs_test::ThemeScope theme;
    // The reference is kept across the rebuild on purpose: the record must be refilled in place,
    // so that code holding a reference sees the new colours.
    const auto& colours = Semantic::color();
    ASSERT_EQ(hex(colours.accent), "FFE66057");

    theme->primarySaturationScale = 2.0f;
    // Not rebuilt before the version moves: a read stays one comparison.
    EXPECT_EQ(hex(Semantic::color().accent), "FFE66057");
    // The version moves here, and the next read of the record notices it and rebuilds.
    theme.bump();

    const auto& rebuilt = Semantic::color();
    EXPECT_EQ(&rebuilt, &colours);
    EXPECT_EQ(hex(rebuilt.accent), "FFE60F00");      // P6 saturation 0.623 x 2 clamps at 1
    // The neutrals follow the primary saturation scale too: N4 goes from 454141 to 453E3D.
    EXPECT_EQ(hex(rebuilt.surfaceHigh), "FF453E3D"); // N4 saturation 0.108
    EXPECT_EQ(rebuilt.surfaceHigh.getSaturation(),
              juce::Colour(0.011f, 0.108f, 0.27f, (juce::uint8) 255).getSaturation());
    // P0 starts as 4C0904, a saturation of about 0.95. Doubled it would pass 1, so it is held at 1
    // while the brightness stays 0.30.
    EXPECT_EQ(hex(Scale::primary(0)), hex(juce::Colour(0.011f, 1.0f, 0.30f, (juce::uint8) 255)));
    EXPECT_EQ(hex(rebuilt.accentSecondary), "FFE68A29"); // the secondary ramp has its own scale

    // A second read without a change is the same record, untouched.
    const auto before = rebuilt.accent;
    // The earlier accent was copied by value; compared through the reference, the record would
    // only be checked against itself.
    EXPECT_EQ(&Semantic::color(), &rebuilt);
    EXPECT_EQ(Semantic::color().accent, before);
}

TEST(DesignTokens, SemanticColoursComeFromTheirRampSteps)
{
    // Entries are read by position here, so inserting or moving a colour in the record shifts the
    // indices and breaks this test even if every named field is still right.
    const auto& c = Semantic::color();
    const std::pair<std::size_t, juce::Colour> cases[] = {
        { 0, Scale::neutral(2) },    { 1, Scale::neutral(1) },  { 5, Scale::neutral(0) },   { 7, Scale::primary(6) },
        { 9, Scale::primary(9) },    { 11, Scale::neutral(5) }, { 22, Scale::primary(10) }, { 25, Scale::secondary(6) },
        { 30, Scale::neutral(9) },   { 34, Scale::primary(8) }, { 45, Scale::primary(6) },  { 47, Scale::primary(5) },
        { 50, Scale::secondary(7) }, { 55, Scale::neutral(8) }, { 70, Scale::neutral(8) },
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(hex(c.at(index)), hex(expected)) << "entry " << index;

    // Ties positions to names: 45 is the accent and 49 the secondary accent.
    EXPECT_EQ(c.at(45), c.accent);
    EXPECT_EQ(c.at(49), c.accentSecondary);
    // Every entry must be opaque.
    for (std::size_t i = 0; i < Semantic::Colors::count; ++i)
        EXPECT_EQ(c.at(i).getAlpha(), 255) << "entry " << i;
}

TEST(DesignTokens, ConstantRecordsHoldTheirValues)
{
    const auto& o = Semantic::opacity();
    EXPECT_FLOAT_EQ(o.controlHover, 0.6f);
    EXPECT_FLOAT_EQ(o.buttonToggledDown, 0.6f);
    EXPECT_FLOAT_EQ(o.trackTint, 0.2f);
    EXPECT_FLOAT_EQ(o.faint, 0.1f);
    EXPECT_FLOAT_EQ(o.reserved31, 0.0f);
    EXPECT_FLOAT_EQ(Semantic::shape().radiusControl, 6.0f);
    EXPECT_FLOAT_EQ(Semantic::shape().radiusDialog, 12.0f);
    EXPECT_EQ(Semantic::space().xs, 4);
    EXPECT_EQ(Semantic::space().md, 12);
    EXPECT_FLOAT_EQ(Semantic::thickness().hairline, 1.0f);
    EXPECT_EQ(Semantic::dimension().controlHeight, 32);

    // Colours are compared with the ramp functions and not with fixed hex values, so these lines
    // check which step a record uses, whatever the current theme is.
    const auto& b = Theme::button();
    EXPECT_EQ(b.subtle.backgroundColour, Scale::neutral(4));
    EXPECT_EQ(b.subtle.textDownColour, Scale::neutral(1));
    EXPECT_FLOAT_EQ(b.neutral.cornerRadius, 6.0f);
    EXPECT_FLOAT_EQ(b.outline.metrics[5], 2.0f);
    EXPECT_EQ(b.ghost.paddingX, 0);
    EXPECT_FLOAT_EQ(b.ghost.downAlpha, 0.3f);
    EXPECT_EQ(Theme::icon().activePressed, Scale::primary(7));
    EXPECT_EQ(Theme::field().focusedOutline, Scale::primary(5));
    EXPECT_EQ(Theme::visualization().laneHotCore, Scale::secondary(10));
    EXPECT_EQ(Theme::visualization().anchorAccent, Scale::primary(7));
    EXPECT_FLOAT_EQ(Theme::panel().frame.cornerRadius, 6.0f);
    EXPECT_EQ(Theme::panel().mixerControls.captionGap, 9);
    EXPECT_FLOAT_EQ(Theme::combo().hoverFillAlpha, 0.6f);
    EXPECT_EQ(Theme::korvel().light, Scale::neutral(8));
}
} // namespace
