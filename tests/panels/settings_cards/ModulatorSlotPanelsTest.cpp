/*
 * Checks the two modulator source panels, the slot panel that holds them, and the functions behind
 * them: value texts, control enabling and the position of a modulated value. The formatter and
 * rule tests run tables of inputs through free functions. The panel tests build real components
 * and read back their texts, styles, widths and bounds. No window is needed, because the layout is
 * read straight after setSize and the colours straight after setStyle. Each test builds its own
 * panels, and the one that shifts the theme does so through a scope object.
 */
#include "panels/ModulatorSlotPanels.h"

#include "support/ThemeScope.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

#include <gtest/gtest.h>

namespace
{
// Off is decided on the raw value: 0.5 would round away from zero to 1, yet it shows Off. The
// switch from ms to seconds also looks at the raw value, so 999.6 gives 1000 ms while 1000.0 gives
// 1.0 s. The LFO rate drops decimals as it grows: three at 0.05, two at 1 and one at 12.
TEST(ModulatorSlotFormatters, TextsRoundAsTheirUnitsSay)
{
    struct Case
    {
        // A plain function pointer lets one table mix several formatters; a lambda with captures
        // would not fit here.
        juce::String (*format)(double);
        double value;
        const char* text;
    };
    const auto deg = [](const char* n) { return juce::String(n) + ui_panels::degreeSymbol(); };
    const Case cases[] = {
        { ui_panels::formatHpfHz, 0.0, "Off" },
        { ui_panels::formatHpfHz, 0.5, "Off" },
        { ui_panels::formatHpfHz, 1.0, "1 Hz" },
        { ui_panels::formatHpfHz, 80.5, "81 Hz" }, // halves away from zero
        { ui_panels::formatMsOrSeconds, 5.0, "5 ms" },
        { ui_panels::formatMsOrSeconds, 2.5, "3 ms" },
        { ui_panels::formatMsOrSeconds, 999.5, "1000 ms" }, // rounded before the unit changes
        { ui_panels::formatMsOrSeconds, 999.6, "1000 ms" },
        { ui_panels::formatMsOrSeconds, 1000.0, "1.0 s" },
        { ui_panels::formatMsOrSeconds, 1500.0, "1.5 s" },
        { ui_panels::formatMsOrSeconds, 10000.0, "10.0 s" },
        { ui_panels::formatLfoRateHz, 0.05, "0.050 Hz" },
        { ui_panels::formatLfoRateHz, 1.0, "1.00 Hz" },
        { ui_panels::formatLfoRateHz, 12.0, "12.0 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.value), c.text) << c.value;

    // Positive angles carry a plus sign, and a value that rounds to zero carries none, so -0.4
    // must not come out as -0. Ties go to the even neighbour, unlike the Hz and ms texts above.
    struct PhaseCase
    {
        double value;
        juce::String text;
    };
    const PhaseCase phases[] = {
        { 0.4, deg("0") }, { -0.4, deg("0") }, { 179.6, deg("+180") }, { -180.0, deg("-180") },
        { 0.5, deg("0") }, { 1.5, deg("+2") }, { -2.5, deg("-2") }, // halves to even
    };
    for (const auto& c : phases)
        EXPECT_EQ(ui_panels::formatLfoPhaseDeg(c.value), c.text) << c.value;
    EXPECT_EQ(ui_panels::widestPhaseValue(), deg("-180"));
    // Compared as raw bytes: U+00B0 takes two bytes in UTF-8, so a symbol built from a single
    // Latin-1 byte would fail.
    EXPECT_STREQ(ui_panels::degreeSymbol().toRawUTF8(), "\xc2\xb0");
}

TEST(ModulatorSlotPanels, ControlsShowTheirFormatsAndPlaceholders)
{
    ui_panels::ModSourcePanel envelope;
    EXPECT_EQ(envelope.getHpfBox().getValueText(), "Off");
    EXPECT_EQ(envelope.getGainBox().getValueText(), "0 dB");
    EXPECT_EQ(envelope.getRiseBox().getValueText(), "5 ms");
    EXPECT_EQ(envelope.getFallBox().getValueText(), "150 ms");
    // ASSERT ends the test on a wrong count, so index 2 on the next line stays within the options.
    ASSERT_EQ(envelope.getInputCombo().getOptions().size(), 3u);
    EXPECT_EQ(envelope.getInputCombo().getOptions()[2].shortText, "SC");

    ui_panels::LfoSourcePanel lfo;
    EXPECT_EQ(lfo.getRateBox().getValueText(), "1.00 Hz");
    EXPECT_EQ(lfo.getPhaseBox().getValueText(), "0" + ui_panels::degreeSymbol());
    EXPECT_EQ(lfo.getDivCombo().getDivision(), 3);
    EXPECT_EQ(lfo.getDivCombo().getFlavor(), 1);
    EXPECT_EQ(lfo.getShapeCombo().getOptions().size(), 6u);
    EXPECT_EQ(lfo.getShapeCombo().getOptions()[5].shortText, "Rnd");
    EXPECT_EQ(lfo.getUnitsCombo().getOptions().size(), 2u);
}

// The widths are taken once, before any layout, and compared again after three sizes, including an
// empty one, and after secondary styles are put on the controls. A width that moved with either
// would make a parent's layout jump on resize or highlight.
TEST(ModulatorSlotPanels, PreferredWidthsDependOnNeitherSizeNorSecondaryLook)
{
    ui_panels::ModSourcePanel envelope;
    ui_panels::LfoSourcePanel lfo;
    const auto envelopeWidth = envelope.getPreferredWidth();
    const auto lfoWidth = lfo.getPreferredWidth();
    // 4 is the sum of the two 2 pixel insets, so the width must leave room for controls as well.
    EXPECT_GT(envelopeWidth, 4);
    EXPECT_GT(lfoWidth, 4);
    for (int w : { 0, 50, 900 })
    {
        envelope.setSize(w, 44);
        lfo.setSize(w, 44);
        EXPECT_EQ(envelope.getPreferredWidth(), envelopeWidth);
        EXPECT_EQ(lfo.getPreferredWidth(), lfoWidth);
    }
    envelope.getInputCombo().setStyle(envelope.comboSecondaryStyle);
    envelope.getGainBox().setStyle(envelope.gainSecondaryStyle);
    envelope.getRiseBox().setStyle(envelope.timeSecondaryStyle);
    envelope.getHpfBox().setStyle(envelope.hpfSecondaryStyle);
    lfo.getShapeCombo().setStyle(lfo.comboSecondaryStyle);
    lfo.getRateBox().setStyle(lfo.numberSecondaryStyle);
    EXPECT_EQ(envelope.getPreferredWidth(), envelopeWidth);
    EXPECT_EQ(lfo.getPreferredWidth(), lfoWidth);
    // Without a real difference between plain and secondary styles, the width checks above would
    // pass without testing anything.
    EXPECT_NE(envelope.comboSecondaryStyle, envelope.comboStyle);
    EXPECT_NE(lfo.numberSecondaryStyle, lfo.numberStyle);
    EXPECT_EQ(envelope.timeStyle, envelope.hpfStyle);
    EXPECT_EQ(envelope.gainStyle.suffix, " dB");
    EXPECT_EQ(envelope.timeStyle.suffix, "");

    // The row fills the preferred width exactly, 2 pixels in from each side.
    envelope.setSize(envelopeWidth, 44);
    EXPECT_EQ(envelope.getInputCombo().getX(), 2);
    EXPECT_EQ(envelope.getFallBox().getRight(), envelopeWidth - 2);
    lfo.setSize(lfoWidth, 44);
    EXPECT_EQ(lfo.getShapeCombo().getX(), 2);
    EXPECT_EQ(lfo.getPhaseBox().getRight(), lfoWidth - 2);
}

// The row height is the panel height less 2 above and 2 below, held between 0 and 40: 20 gives 16,
// 80 stays at 40, and 2 gives 0 rather than -2. The top stays at 2 throughout, so a taller panel
// leaves its spare room below the row.
TEST(ModulatorSlotPanels, TheRowIsAtMost40HighAndNeverNegative)
{
    struct Case
    {
        int height, rowHeight;
    };
    const Case cases[] = { { 2, 0 }, { 3, 0 }, { 4, 0 }, { 20, 16 }, { 44, 40 }, { 80, 40 } };
    ui_panels::ModSourcePanel envelope;
    ui_panels::LfoSourcePanel lfo;
    for (const auto& c : cases)
    {
        envelope.setSize(400, c.height);
        lfo.setSize(400, c.height);
        for (auto* control : std::initializer_list<juce::Component*> {
                 &envelope.getInputCombo(), &envelope.getFallBox(), &lfo.getShapeCombo(), &lfo.getPhaseBox() })
        {
            EXPECT_EQ(control->getHeight(), c.rowHeight) << c.height;
            EXPECT_EQ(control->getY(), 2);
        }
    }
}

// Both panels stay children of the slot and get the same full bounds, hidden or not, so switching
// is a matter of visibility and needs no new layout. The LFO rate of 3 is set while its panel is
// hidden and must still be there once it is shown.
TEST(ModulatorSlotPanel, ShowsTheEnvelopeFirstAndKeepsBothPanelsValues)
{
    ui_panels::ModulatorSlotPanel slot;
    EXPECT_TRUE(slot.getEnvelopePanel().isVisible());
    EXPECT_FALSE(slot.getLfoPanel().isVisible());
    EXPECT_FALSE(slot.showsLfo);
    EXPECT_FALSE(slot.hasAnchor);
    slot.setSize(300, 44);
    EXPECT_EQ(slot.getEnvelopePanel().getBounds(), juce::Rectangle<int>(0, 0, 300, 44));
    EXPECT_EQ(slot.getLfoPanel().getBounds(), juce::Rectangle<int>(0, 0, 300, 44));

    slot.getEnvelopePanel().getFallBox().setValue(400.0);
    slot.getLfoPanel().getRateBox().setValue(3.0);
    slot.getEnvelopePanel().setVisible(false);
    slot.getLfoPanel().setVisible(true);
    EXPECT_DOUBLE_EQ(slot.getEnvelopePanel().getFallBox().getValue(), 400.0);
    EXPECT_DOUBLE_EQ(slot.getLfoPanel().getRateBox().getValue(), 3.0);
    EXPECT_EQ(slot.getEnvelopePanel().getParentComponent(), &slot);
}

// The envelope is highlighted and the LFO is not, so a single setStyle call has to renew both
// looks and give each control the one it was already showing.
TEST(ModulatorSlotPanel, ANewStyleAfterAThemeChangeRecoloursTheControlsInTheirLook)
{
    ui_panels::ModulatorSlotPanel slot;
    auto& envelope = slot.getEnvelopePanel();
    auto& lfo = slot.getLfoPanel();
    envelope.setHighlighted(true);
    // These are copies, so they keep the old colours for comparison after the theme has moved.
    const auto secondaryBefore = envelope.getGainBox().getStyle().valueColour;
    const auto plainBefore = lfo.getShapeCombo().getStyle().valueColour;
    ASSERT_EQ(secondaryBefore, DesignTokens::Semantic::color().accentSecondary);

    grs_test::ThemeScope theme;
    theme->primaryHue = theme->primaryHue + 0.3f;
    theme->secondaryHue = theme->secondaryHue + 0.3f;
    theme.bump();
    slot.setStyle(MixerControlsRoles::NeutralDark());

    // Read after bump, so the controls are compared with the shifted theme.
    const auto& tokens = DesignTokens::Semantic::color();
    EXPECT_NE(envelope.getGainBox().getStyle().valueColour, secondaryBefore);
    EXPECT_EQ(envelope.getGainBox().getStyle().valueColour, tokens.accentSecondary);
    EXPECT_EQ(envelope.getInputCombo().getStyle(), envelope.comboSecondaryStyle);
    EXPECT_NE(lfo.getShapeCombo().getStyle().valueColour, plainBefore);
    EXPECT_EQ(lfo.getShapeCombo().getStyle(), lfo.comboStyle);
    EXPECT_EQ(lfo.getRateBox().getStyle(), lfo.numberStyle);
}
} // namespace

namespace
{
namespace rules = ui_panels::slot_rules;

// Input 0 disables the envelope controls. Shape 0 disables the LFO controls whatever the units;
// for shapes 1 and 5 the units choose between the rate (0) and division with phase (1). The units
// selector stays enabled in both, so the choice can be reversed.
TEST(SlotRules, EnvelopeAndLfoControlsAreEnabledByInputShapeAndUnits)
{
    EXPECT_FALSE(rules::envelopeControlsEnabled(0));
    EXPECT_TRUE(rules::envelopeControlsEnabled(1));
    EXPECT_TRUE(rules::envelopeControlsEnabled(2));

    struct Case
    {
        int shape, units;
        rules::LfoEnabling expected; // rate, units, division, phase
    };
    const Case cases[] = {
        { 0, 0, { false, false, false, false } }, { 0, 1, { false, false, false, false } },
        { 1, 0, { true, true, false, false } },   { 1, 1, { false, true, true, true } },
        { 5, 0, { true, true, false, false } },   { 5, 1, { false, true, true, true } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules::lfoEnabling(c.shape, c.units), c.expected) << c.shape << " " << c.units;
}

TEST(SlotRules, TheIndicatorMovesByTheWholeRangeTimesTheModulation)
{
    struct Case
    {
        const char* name;
        double base, minimum, maximum, depth1, m1, depth2, m2, expected;
    };
    const Case cases[] = {
        { "input gain 30 with c = 0.5 is clamped to 36", 30, -36, 36, 1.0, 0.5, 0.0, 0.0, 36 },
        { "input gain 0 with c = 0.25", 0, -36, 36, 0.5, 0.5, 0.0, 0.0, 18 },
        { "both slots add up", 0.5, 0, 1, 0.2, 1.0, -0.4, 0.5, 0.5 },
        { "mix down to 0", 40, 0, 100, -1.0, 1.0, 0.0, 0.0, 0 },
        { "surge over its 0 to 2 range", 0.5, 0, 2, 0.0, 0.0, 0.5, 0.5, 1.0 },
    };
    for (const auto& c : cases)
    {
        const auto amount = rules::modulationAmount(c.depth1, c.m1, c.depth2, c.m2);
        EXPECT_DOUBLE_EQ(rules::modulatedValue(c.base, c.minimum, c.maximum, amount), c.expected) << c.name;
    }
}
} // namespace
