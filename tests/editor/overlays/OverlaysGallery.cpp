// Gallery pages of the logo menu and the colour editor, drawn over the real editor window at
// twice the display scale into <build>/gallery, for a person to look at.
#include "support/EditorHarness.h"
#include "support/ThemeScope.h"
#include "support/XDisplay.h"

#include "ui_core/ThemeOverlayPanel.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;

class OverlaysGallery : public grs_test::EditorTest
{
protected:
    void write(const juce::String& name)
    {
        const juce::File folder(GRS_GALLERY_DIR);
        ASSERT_TRUE(folder.createDirectory());
        const auto file = folder.getChildFile(name + ".png");
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(grs_test::snapshot(harness.editor(), 2.0f), out));
        }
        EXPECT_GT(file.getSize(), 0) << name;
    }

    void hover(juce::Component& component)
    {
        const auto at = component.localPointToGlobal(component.getLocalBounds().getCentre());
        grs_test::warpPointer(at.x, at.y);
        harness.moveTo(component);
        harness.pump(20);
    }

    grs_test::ThemeScope theme;
    EditorHarness harness;
};

TEST_F(OverlaysGallery, WritesTheLogoMenuAndTheColourEditor)
{
    harness.click(*harness.find("menu"));
    auto* item = harness.waitForComponentVisible("logoMenuTheme");
    ASSERT_NE(item, nullptr);
    hover(*item);
    write("editor-logo-menu");

    harness.click(*item);
    auto* panel = harness.waitForComponentVisible<ui_core::ThemeOverlayPanel>("themeOverlay");
    ASSERT_NE(panel, nullptr);
    grs_test::warpPointer(0, 0);
    harness.window().moveAway();
    harness.pump(20);
    write("editor-colour-editor");

    // A bluer, more saturated theme, as the sliders set it live.
    panel->setValues(0.6f, 0.33f, 1.8f, 1.4f, true, 0.9f);
    panel->onChange(0.6f, 0.33f, 1.8f, 1.4f, true, 0.9f);
    harness.pump(20);
    write("editor-colour-editor-recoloured");

    const juce::Component::SafePointer<juce::Component> closed(panel);
    harness.click(*grs_test::findByName(*panel, "cancelBtn"));
    EXPECT_TRUE(grs_test::waitUntilDeleted(closed));
}
} // namespace
