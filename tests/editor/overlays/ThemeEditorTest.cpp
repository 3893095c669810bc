#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/ThemeScope.h"
#include "support/XDisplay.h"

#include "curve_editor/TransferFunctionPanel.h"
#include "editor/ThemeSettings.h"
#include "ui_core/ThemeOverlayPanel.h"
#include "ui_core/WaveformVisualizer.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;

// Pixels of two pictures of the same size that differ in any channel by more than `tolerance`.
int differingPixels(const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! grs_test::near(a.getPixelAt(x, y), b.getPixelAt(x, y), tolerance))
                ++count;
    return count;
}

juce::File themeFile()
{
    return theme_settings::propertyFileOptions().getDefaultFile();
}

class ThemeEditor : public grs_test::EditorTest
{
protected:
    void SetUp() override
    {
        grs_test::EditorTest::SetUp();
        // The status line shows what is under the pointer: keep the pointer off the window.
        grs_test::warpPointer(0, 0);
    }

    ui_core::ThemeOverlayPanel* overlay() { return harness.find<ui_core::ThemeOverlayPanel>("themeOverlay"); }

    ui_core::ThemeOverlayPanel* openOverlay()
    {
        harness.click(*harness.find("menu"));
        if (auto* item = harness.waitForComponentVisible("logoMenuTheme"))
            harness.click(*item);
        return harness.waitForComponentVisible<ui_core::ThemeOverlayPanel>("themeOverlay");
    }

    // A click on a slider of the overlay at a fraction of its width: the value jumps there.
    void clickSlider(ui_core::ThemeOverlayPanel& panel, const char* name, float fraction)
    {
        auto* slider = grs_test::findByName<juce::Slider>(panel, name);
        ASSERT_NE(slider, nullptr) << name;
        harness.window().click(*slider, { (float) slider->getWidth() * fraction, (float) slider->getHeight() / 2.0f });
    }

    void pressButton(ui_core::ThemeOverlayPanel& panel, const char* name)
    {
        auto* button = grs_test::findByName(panel, name);
        ASSERT_NE(button, nullptr) << name;
        harness.click(*button);
    }

    // The window as drawn now, the curve display blanked: its phosphor glow changes with
    // every frame drawn, whatever the theme.
    juce::Image picture()
    {
        auto image = grs_test::snapshot(harness.editor());
        if (auto* plot = harness.find("curveDisplay"))
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::black);
            g.fillRect(harness.boundsInEditor(*plot));
        }
        return image;
    }

    // The curve area's animation (the open browser's heights) ends here: on a loaded machine
    // under a sanitizer the window's paints can keep its timer from firing twelve times in the
    // wait. Then the posted restyling runs and the plot's glow trail fades (its last 30 frames
    // after a change), for at most the second that was always given to it.
    void settle()
    {
        if (auto* area = harness.find<transfer_function_editor::TransferFunctionPanel>("curveArea"))
            area->finishLayoutAnimation();
        grs_test::pumpPostedCalls();
        if (auto* plot = harness.find<ui_core::WaveformVisualizer>("curveDisplay"))
            grs_test::pumpUntil([plot] { return plot->curveGlow.decayFrames == 0 && plot->laneGlow.decayFrames == 0; },
                                1000);
    }

    grs_test::ThemeScope theme;
    EditorHarness harness;
};

TEST_F(ThemeEditor, CoversTheWindowWithTheCurrentValues)
{
    theme->primaryHue = 0.3f;
    theme->glowEnabled = false;
    theme.bump();
    auto* panel = openOverlay();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBounds(), harness.editor().getLocalBounds());
    EXPECT_TRUE(panel->isAlwaysOnTop());
    EXPECT_FLOAT_EQ(panel->getPrimaryHue(), 0.3f);
    EXPECT_FALSE(panel->isGlowEnabled());
    EXPECT_FLOAT_EQ(panel->getSecondaryHue(), theme->secondaryHue);
    for (const auto* name :
         { "okBtn", "cancelBtn", "resetBtn", "primaryHueSlider", "secondaryHueSlider", "primarySaturationSlider",
           "secondarySaturationSlider", "glowAmountSlider", "glowToggle" })
        EXPECT_NE(grs_test::findByName(*panel, name), nullptr) << name;
}

TEST_F(ThemeEditor, ASliderRecoloursAtOnceAndCancelRestoresThePixelsAndLeavesTheFile)
{
    {
        juce::PropertiesFile file(theme_settings::propertyFileOptions());
        file.setValue("primaryHue", 0.011);
        file.setValue("note", "kept as it is");
        ASSERT_TRUE(file.save());
    }
    const auto fileBefore = themeFile().loadFileAsString();
    const auto timeBefore = themeFile().getLastModificationTime();
    const theme_settings::Values valuesBefore = *theme;
    const auto before = picture();

    auto* panel = openOverlay();
    ASSERT_NE(panel, nullptr);
    const auto opened = picture();
    const auto version = theme->version.load();

    clickSlider(*panel, "primaryHueSlider", 0.6f);
    EXPECT_NEAR(theme->primaryHue, panel->getPrimaryHue(), 1e-6);
    EXPECT_NEAR(theme->primaryHue, 0.6, 0.05);
    EXPECT_GT(theme->version.load(), version);
    clickSlider(*panel, "primarySaturationSlider", 0.9f);
    EXPECT_GT(theme->primarySaturationScale, 1.5f);
    // Drawn again at once: the editor around the card has new colours.
    const auto moved = picture();
    EXPECT_GT(differingPixels(opened, moved, 1), 10000);

    const juce::Component::SafePointer<juce::Component> closed(panel);
    pressButton(*panel, "cancelBtn");
    EXPECT_EQ(overlay(), nullptr);
    grs_test::waitUntilDeleted(closed);
    EXPECT_EQ(static_cast<const ThemeValues&>(*theme), valuesBefore);
    EXPECT_EQ(differingPixels(before, picture()), 0);
    EXPECT_EQ(themeFile().loadFileAsString(), fileBefore);
    EXPECT_EQ(themeFile().getLastModificationTime(), timeBefore);
}

// Every styled part of the window follows a hue change at once and returns on Cancel: the
// strips, the curve area with its lane mixer and plot, and the whole-preset browser over the
// curve area. The plot is drawn once its glow trail of the earlier colours has faded.
TEST_F(ThemeEditor, AHueChangeRecoloursEveryPanelAndCancelRestoresThem)
{
    struct Case
    {
        bool browserOpen;
        std::vector<const char*> parts;
    };
    const std::vector<Case> cases = {
        { false, { "presetPanel", "settingsStrip", "curveArea", "laneMixer", "curveDisplay" } },
        { true, { "topBrowser", "presetPanel" } },
    };
    for (const auto& c : cases)
    {
        if (c.browserOpen)
        {
            grs_test::EditorProbe::topBrowserController(harness.editor())->show();
            ASSERT_TRUE(harness.waitForLibrary());
            // The menu click that opens the colour editor takes the keyboard focus from the
            // bar's search box: a first visit leaves the window as the second will.
            auto* first = openOverlay();
            ASSERT_NE(first, nullptr);
            pressButton(*first, "cancelBtn");
        }
        settle();
        const auto before = grs_test::snapshot(harness.editor());
        auto* panel = openOverlay();
        ASSERT_NE(panel, nullptr);
        clickSlider(*panel, "primaryHueSlider", 0.6f);
        settle();
        // The window under the colour editor's card.
        panel->setVisible(false);
        const auto moved = grs_test::snapshot(harness.editor());
        panel->setVisible(true);
        pressButton(*panel, "cancelBtn");
        settle();
        const auto cancelled = grs_test::snapshot(harness.editor());
        // The plot's glow skips its heavy phases on frames that run out of time, so where the
        // paints are slow (a sanitizer build on a loaded machine) its settled picture varies;
        // the exact return is checked around it.
        auto* plot = harness.find("curveDisplay");
        ASSERT_NE(plot, nullptr);
        const auto plotArea = harness.boundsInEditor(*plot);
        const auto withoutPlot = [&](juce::Image image) {
            image = image.createCopy();
            juce::Graphics g(image);
            g.setColour(juce::Colours::black);
            g.fillRect(plotArea);
            return image;
        };
        const auto beforeMasked = withoutPlot(before), cancelledMasked = withoutPlot(cancelled);

        for (const auto* name : c.parts)
        {
            auto* part = harness.find(name);
            ASSERT_NE(part, nullptr) << name;
            ASSERT_TRUE(part->isShowing()) << name;
            const auto area = harness.boundsInEditor(*part);
            EXPECT_GT(differingPixels(before.getClippedImage(area), moved.getClippedImage(area), 1), 500) << name;
            if (part != plot)
                EXPECT_EQ(differingPixels(beforeMasked.getClippedImage(area), cancelledMasked.getClippedImage(area)), 0)
                    << name;
        }
    }
}

TEST_F(ThemeEditor, ResetThenCancelAlsoRestoresThePreviousColours)
{
    theme->primaryHue = 0.55f;
    theme->secondarySaturationScale = 0.5f;
    theme.bump();
    // Changed behind the window's back: a first visit of the colour editor styles the window
    // from it, as any change made in the editor does.
    {
        auto* first = openOverlay();
        ASSERT_NE(first, nullptr);
        const juce::Component::SafePointer<juce::Component> closed(first);
        pressButton(*first, "cancelBtn");
        grs_test::waitUntilDeleted(closed);
    }
    const theme_settings::Values valuesBefore = *theme;
    const auto before = picture();

    auto* panel = openOverlay();
    ASSERT_NE(panel, nullptr);
    pressButton(*panel, "resetBtn");
    EXPECT_EQ(static_cast<const ThemeValues&>(*theme), ThemeValues {});
    EXPECT_FLOAT_EQ(panel->getPrimaryHue(), ThemeValues {}.primaryHue);
    const juce::Component::SafePointer<juce::Component> closed(panel);
    pressButton(*panel, "cancelBtn");
    grs_test::waitUntilDeleted(closed);
    EXPECT_EQ(static_cast<const ThemeValues&>(*theme), valuesBefore);
    EXPECT_EQ(differingPixels(before, picture()), 0);
    EXPECT_FALSE(themeFile().exists());
}

TEST_F(ThemeEditor, OkWritesAllSixKeysAlsoWithUntouchedControls)
{
    ASSERT_FALSE(themeFile().exists());
    auto* panel = openOverlay();
    ASSERT_NE(panel, nullptr);
    const juce::Component::SafePointer<juce::Component> closed(panel);
    pressButton(*panel, "okBtn");
    EXPECT_EQ(overlay(), nullptr);
    grs_test::waitUntilDeleted(closed);

    // Saved at once, not after the file's delay.
    ASSERT_TRUE(themeFile().existsAsFile());
    juce::PropertiesFile file(theme_settings::propertyFileOptions());
    for (const auto* key : { "primaryHue", "secondaryHue", "primarySaturationScale", "secondarySaturationScale",
                             "glowEnabled", "glowIntensity" })
        EXPECT_TRUE(file.containsKey(key)) << key;
    EXPECT_FALSE(file.containsKey("saturationScale"));
    EXPECT_EQ((float) file.getDoubleValue("primaryHue"), 0.011f);
    EXPECT_EQ((float) file.getDoubleValue("secondaryHue"), 0.086f);
    EXPECT_EQ((float) file.getDoubleValue("primarySaturationScale"), 1.0f);
    EXPECT_EQ((float) file.getDoubleValue("secondarySaturationScale"), 1.0f);
    EXPECT_TRUE(file.getBoolValue("glowEnabled"));
    EXPECT_EQ((float) file.getDoubleValue("glowIntensity"), 0.716f);
}

TEST_F(ThemeEditor, OkKeepsTheChosenColoursAndTheNextWindowReadsThem)
{
    auto* panel = openOverlay();
    ASSERT_NE(panel, nullptr);
    clickSlider(*panel, "secondaryHueSlider", 0.25f);
    pressButton(*panel, "glowToggle");
    EXPECT_FALSE(theme->glowEnabled);
    const auto chosen = panel->getSecondaryHue();
    const juce::Component::SafePointer<juce::Component> closed(panel);
    pressButton(*panel, "okBtn");
    grs_test::waitUntilDeleted(closed);
    EXPECT_FLOAT_EQ(theme->secondaryHue, chosen);

    // Another session: the file holds the colours.
    theme->secondaryHue = 0.9f;
    theme->glowEnabled = true;
    harness.close();
    harness.open();
    EXPECT_FLOAT_EQ(theme->secondaryHue, chosen);
    EXPECT_FALSE(theme->glowEnabled);
}

TEST_F(ThemeEditor, ClosingTheWindowWithTheEditorOpenKeepsTheLiveColoursUnsaved)
{
    auto* panel = openOverlay();
    ASSERT_NE(panel, nullptr);
    clickSlider(*panel, "primaryHueSlider", 0.8f);
    const auto live = theme->primaryHue;
    harness.close();
    harness.pump(20);
    EXPECT_EQ(theme->primaryHue, live);
    EXPECT_FALSE(themeFile().exists());
}

//==============================================================================
// The file is read at every opening of the window: out-of-range values are clamped and the
// older single saturation key stands in for both scales.
TEST_F(ThemeEditor, TheFileIsReadWithItsRangesAndTheOlderSaturationKey)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, double>> stored;
        ThemeValues expected;
    };
    const ThemeValues defaults;
    auto with = [defaults](auto change) {
        auto v = defaults;
        change(v);
        return v;
    };
    const std::vector<Case> cases = {
        { "no keys", {}, defaults },
        { "hue above the range", { { "primaryHue", 1.7 } }, with([](ThemeValues& v) { v.primaryHue = 1.0f; }) },
        { "scale below the range", { { "primarySaturationScale", 0.1 } }, with([](ThemeValues& v) {
              v.primarySaturationScale = 0.25f;
          }) },
        { "the older key alone sets both scales", { { "saturationScale", 1.5 } }, with([](ThemeValues& v) {
              v.primarySaturationScale = v.secondarySaturationScale = 1.5f;
          }) },
        { "a newer key wins over the older one",
          { { "saturationScale", 1.5 }, { "secondarySaturationScale", 0.5 } },
          with([](ThemeValues& v) {
              v.primarySaturationScale = 1.5f;
              v.secondarySaturationScale = 0.5f;
          }) },
        { "intensity below zero", { { "glowIntensity", -0.5 } }, with([](ThemeValues& v) { v.glowIntensity = 0.0f; }) },
    };
    for (const auto& c : cases)
    {
        harness.close();
        themeFile().deleteFile();
        {
            juce::PropertiesFile file(theme_settings::propertyFileOptions());
            for (const auto& [key, value] : c.stored)
                file.setValue(key, value);
            ASSERT_TRUE(file.save()) << c.what;
        }
        const auto fileBefore = themeFile().loadFileAsString();
        harness.open();
        EXPECT_EQ(static_cast<const ThemeValues&>(*theme), c.expected) << c.what;
        // Reading never rewrites the file.
        EXPECT_EQ(themeFile().loadFileAsString(), fileBefore) << c.what;
    }
}
} // namespace
