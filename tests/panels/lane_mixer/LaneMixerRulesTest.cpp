// The lane mixer's rules as tables: column layout, scan weights, ghost values, the Morph
// tooltip; and the same rules seen through the real panel (scroll bar, label colours,
// ghost markers).
#include "MixerBench.h"

#include "ui_core/DesignTokens.h"

namespace
{
using lane_mixer_test::MixerBench;
using Container = LaneMixerPanel::SliderContainer;

// One row of input and the layout expected from it. The rectangles describe column 0; sliderWidths
// may list fewer columns than there are lanes, and just those listed are checked.
struct LayoutCase
{
    int lanes, width, height;
    bool scan;
    int contentWidth;
    juce::Rectangle<int> slider0, thumb0, label0;
    std::vector<int> sliderWidths; // of the first columns
};

TEST(LaneMixerLayout, ColumnsFollowTheWidthRule)
{
    // The spacing is (width - 6) / lanes, but at least 36: (400 - 6) / 4 = 98.5. Each edge is
    // rounded on its own, so rounding errors do not add up, and a fader is the gap between two
    // edges less the 12 of the thumb column: 98 - 12 = 86, then 197 - 98 - 12 = 87. When the
    // minimum applies, the content is 36 * lanes + 6, so 100 lanes need 3606 and 3 need 114.
    const LayoutCase cases[] = {
        // 4 lanes in 400: thumb column 12, half 6, columns 98.5 apart (edges 98, 197, 296 for 295.5).
        { 4, 400, 100, false, 400, { 6, 0, 86, 84 }, { 92, 0, 12, 89 }, { 0, 84, 98, 16 }, { 86, 87, 87, 86 } },
        // Column edges 100.5 apart round to even: 100, 201, 302 (301.5), 402.
        { 4, 408, 100, false, 408, { 6, 0, 88, 84 }, { 94, 0, 12, 89 }, { 0, 84, 100, 16 }, { 88, 89, 89, 88 } },
        // Too many for the width: every column at the minimum of 36, the content wider.
        { 100, 400, 100, false, 3606, { 6, 0, 24, 84 }, { 30, 0, 12, 89 }, { 0, 84, 36, 16 }, { 24, 24 } },
        // Scan: no fader height, labels take the full height.
        { 3, 100, 60, true, 114, { 6, 0, 24, 0 }, { 30, 0, 12, 5 }, { 0, 0, 36, 60 }, { 24, 24, 24 } },
        // A single lane fills the width.
        { 1, 200, 40, false, 200, { 6, 0, 182, 24 }, { 188, 0, 12, 29 }, { 0, 24, 194, 16 }, { 182 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.lanes) + " lanes in " + juce::String(c.width));
        // The fourth argument turns the thumb column on and the fifth is scan.
        const auto layout = Container::computeLayout(c.lanes, c.width, c.height, true, c.scan, 9.0f, 2.5f);
        EXPECT_EQ(layout.contentWidth, c.contentWidth);
        EXPECT_EQ(layout.thumbWidth, 12);
        // The rectangles are read by index below, so a wrong count has to end the test here.
        ASSERT_EQ((int) layout.sliders.size(), c.lanes);
        EXPECT_EQ(layout.sliders[0], c.slider0);
        EXPECT_EQ(layout.thumbs[0], c.thumb0);
        EXPECT_EQ(layout.labels[0], c.label0);
        for (std::size_t j = 0; j < c.sliderWidths.size(); ++j)
            EXPECT_EQ(layout.sliders[j].getWidth(), c.sliderWidths[j]) << "column " << j;
    }
}

TEST(LaneMixerLayout, WithoutThumbsColumnsAreAtLeast24)
{
    // Without thumbs there is no half-column margin either: 10 lanes at the minimum of 24 make
    // 240, and column 1 starts at exactly 24. The fader's height is 50 less the 16 of the label.
    const auto layout = Container::computeLayout(10, 100, 50, false, false, 9.0f, 2.5f);
    EXPECT_EQ(layout.thumbWidth, 0);
    EXPECT_EQ(layout.contentWidth, 240);
    EXPECT_EQ(layout.sliders[1], juce::Rectangle<int>(24, 0, 24, 34));
    EXPECT_TRUE(Container::computeLayout(0, 100, 50, true, false, 9.0f, 2.5f).sliders.empty());
}

TEST(LaneMixerScan, WeightsOfTheLitLabels)
{
    using Weights = std::vector<std::pair<int, double>>;
    // The position is stretched over the gaps between labels: 0.3 * (5 - 1) = 1.2 lights label 1
    // with 0.8 and label 2 with 0.2. Landing exactly on a label keeps its right neighbour in the
    // list at weight 0, except at the last label, which has none. A single label has no gap and
    // gets the full weight at either position.
    const struct
    {
        int labels;
        double position;
        Weights weights;
    } cases[] = {
        { 1, 0.0, { { 0, 1.0 } } },
        { 1, 0.7, { { 0, 1.0 } } },
        { 5, 0.25, { { 1, 1.0 }, { 2, 0.0 } } },
        { 5, 0.3, { { 1, 0.8 }, { 2, 0.2 } } },
        { 5, 1.0, { { 4, 1.0 } } },
        { 2, 0.5, { { 0, 0.5 }, { 1, 0.5 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.labels) + " labels at " + juce::String(c.position));
        const auto got = Container::scanWeights(c.labels, c.position);
        ASSERT_EQ(got.size(), c.weights.size());
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].first, c.weights[i].first);
            EXPECT_NEAR(got[i].second, c.weights[i].second, 1e-9);
        }
    }
}

TEST(LaneMixerGhost, EffectiveBlendWeightWithinTheFaderRange)
{
    // The sum is amplitude + blendDepth * morph + mod0 * depth0 + mod1 * depth1, clamped to 0..1.
    // The last row gives 0.2 + 0.5 * 0.4 - 1.0 * 0.1 = 0.3; the second would be -0.4 and stops at
    // 0, the fourth 1.4 and stops at 1.
    const struct
    {
        double amplitude, blendDepth, morph, mod0, depth0, mod1, depth1, expected;
    } cases[] = {
        { 0.2, 0.5, 1.0, 0.0, 0.0, 0.0, 0.0, 0.7 },  { 0.0, -0.4, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0 },
        { 0.2, 0.5, 0.5, 0.0, 0.0, 0.0, 0.0, 0.45 }, { 0.9, 0.5, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0 },
        { 0.2, 0.0, 0.0, 0.5, 0.4, -1.0, 0.1, 0.3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LaneMixerPanel::ghostValue(c.amplitude, c.blendDepth, c.morph, c.mod0, c.depth0, c.mod1, c.depth1),
                    c.expected, 1e-9);
}

TEST(LaneMixerMorph, TooltipPercentRoundsHalfToEven)
{
    // The text holds bytes beyond ASCII, so it has to go through fromUTF8; juce::String's plain
    // char constructor expects ASCII.
    const auto blend = juce::String::fromUTF8("%  \xe2\x80\x94  Blend each curve toward its maximum depth");
    // Exact halves such as 12.5 and 37.5 tell rounding to even from rounding up: 12 and 38, not 13
    // and 38. Id 0, where nothing is selected, falls back to the Blend wording.
    const struct
    {
        double value;
        int id;
        juce::String text;
    } cases[] = {
        { 0.5, 1, "Morph: 50" + blend },
        { 0.004, 1, "Morph: 0" + blend },
        { 0.125, 1, "Morph: 12" + blend }, // 12.5 to even
        { 0.375, 1, "Morph: 38" + blend }, // 37.5 to even
        { 1.0, 0, "Morph: 100" + blend },
        { 0.25, 2, "Morph: 25" + juce::String::fromUTF8("%  \xe2\x80\x94  Scan between curves like a wavetable") },
        { 0.0, 3,
          "Morph: 0"
              + juce::String::fromUTF8("%  \xe2\x80\x94  Modulate each lane's drive gain (via per-lane depth)") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaneMixerPanel::morphTooltip(c.value, c.id), c.text);
}

class LaneMixerPanelRules : public MixerBench
{
};

TEST_F(LaneMixerPanelRules, ScrollBarOnlyWhenTheColumnsDoNotFit)
{
    for (int lanes : { 4, 100 })
    {
        SCOPED_TRACE(lanes);
        auto& p = open(lanes);
        // The container is as wide as its columns need, and the viewport is the part that can be
        // seen.
        const bool wider = p.getContainer().getWidth() > p.getViewport().getWidth();
        EXPECT_EQ(wider, lanes == 100);
        EXPECT_EQ(p.getScrollBar().isVisible(), wider);
        if (wider)
        {
            EXPECT_EQ(p.getScrollBar().getHeight(), 8);
            EXPECT_EQ(p.getScrollBar().getY(), 0);
            // The bar lies along the top, so the viewport moves down by its height of 8 and a
            // small gap; without the bar it starts at 0.
            EXPECT_EQ(p.getViewport().getY(), 8 + DesignTokens::Semantic::space().xs);
            // Scrolling moves the view and keeps the bar in step.
            p.getScrollBar().setCurrentRangeStart(500.0, juce::sendNotificationSync);
            EXPECT_EQ(p.getViewport().getViewPositionX(), 500);
        }
        else
        {
            EXPECT_EQ(p.getViewport().getY(), 0);
            EXPECT_EQ(p.getViewport().getHeight(), kHeight - 1);
        }
        // The next lane count gets a new panel, so the bar is judged from a fresh layout.
        panel.reset();
    }
}

TEST_F(LaneMixerPanelRules, ScanHighlightColoursTheLabels)
{
    auto& p = open(5);
    p.setMixerModeFromExternal(1);
    // Position 0.25 over five labels falls exactly on label 1, with label 2 as its neighbour at
    // weight 0. The synchronous notification recolours the labels before they are read.
    p.getMorphKnob().setValue(0.25, juce::sendNotificationSync);
    const auto primary = DesignTokens::Semantic::color().at(45);
    auto* label1 = p.getContainer().getLabel(1);
    auto* label2 = p.getContainer().getLabel(2);
    auto* label3 = p.getContainer().getLabel(3);
    EXPECT_EQ(label1->findColour(juce::TextButton::buttonColourId), primary.withAlpha(0.3f));
    EXPECT_EQ(label1->findColour(juce::TextButton::textColourOffId), primary.withAlpha(1.0f));
    // Weight 0 leaves the background fully transparent, but the label still counts as lit: its
    // text takes the highlight colour at half alpha. Label 3 is outside the pair and keeps the
    // ordinary text colour.
    EXPECT_EQ(label2->findColour(juce::TextButton::buttonColourId).getAlpha(), 0);
    EXPECT_EQ(label2->findColour(juce::TextButton::textColourOffId), primary.withAlpha(0.5f));
    EXPECT_EQ(label3->findColour(juce::TextButton::textColourOffId), DesignTokens::Semantic::color().at(11));

    // Back in Blend the highlight is gone.
    p.setMixerModeFromExternal(0);
    // The same label objects live on through the mode change, so the old colours have to be
    // replaced on them.
    EXPECT_EQ(label1->findColour(juce::TextButton::buttonColourId).getAlpha(), 0);
    EXPECT_EQ(label1->findColour(juce::TextButton::textColourOffId), DesignTokens::Semantic::color().at(11));
}

TEST_F(LaneMixerPanelRules, SingleLaneScanLightsLabelZero)
{
    auto& p = open(1);
    // A value outside 0..1 shows whether the callback ran at all, since the expected answer is 0.
    double requested = -1.0;
    p.onScanPositionRequested = [&](double position) { requested = position; };
    p.setMixerModeFromExternal(1);
    // One label leaves no gap to scan across, so it is fully lit even at 0.8.
    p.getMorphKnob().setValue(0.8, juce::sendNotificationSync);
    EXPECT_EQ(p.getContainer().getLabel(0)->findColour(juce::TextButton::buttonColourId),
              DesignTokens::Semantic::color().at(45).withAlpha(0.3f));
    // In Scan a right click on a label asks the owner for that label's position. With a single
    // label, dividing its index by the number of gaps would be 0 / 0, so the answer has to be a
    // plain 0.
    window->click(*p.getContainer().getLabel(0), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(requested, 0.0);
}

TEST_F(LaneMixerPanelRules, GhostMarkersFollowTheMorphKnob)
{
    auto& p = open(2);
    mixer.setLaneAmplitude(0, 0.2);
    mixer.setLaneBlendDepth(0, 0.5);
    mixer.setLaneAmplitude(1, 0.0);
    mixer.setLaneBlendDepth(1, -0.4);
    p.syncSlidersWithModel();
    // With the knob at 1 the full depth is added: 0.2 + 0.5 = 0.7 for lane 0, while lane 1 would
    // reach -0.4 and is held at 0.
    p.getMorphKnob().setValue(1.0, juce::sendNotificationSync);
    ASSERT_TRUE(p.getSlider(0)->showModulatedValue);
    EXPECT_NEAR(p.getSlider(0)->modulatedValue, 0.7, 1e-9);
    EXPECT_NEAR(p.getSlider(1)->modulatedValue, 0.0, 1e-9);

    // Scan hides them.
    p.setMixerModeFromExternal(1);
    EXPECT_FALSE(p.getSlider(0)->showModulatedValue);
}
} // namespace
