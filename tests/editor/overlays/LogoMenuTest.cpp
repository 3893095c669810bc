#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/XDisplay.h"

#include "editor/LogoMenu.h"
#include "editor/UpdateCheck.h"
#include "ui_core/TextButton.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;
using Bounds = juce::Rectangle<int>;

class LogoMenu : public grs_test::EditorTest
{
protected:
    MenuPanel* menu() { return harness.find<MenuPanel>("logoMenu"); }

    MenuPanel* open()
    {
        auto* button = harness.find("menu");
        if (button == nullptr)
        {
            ADD_FAILURE() << "no menu button";
            return nullptr;
        }
        harness.click(*button);
        return harness.waitForComponentVisible<MenuPanel>("logoMenu");
    }

    // Clicks an item of the open menu and waits for the menu's deletion, which runs on a later
    // turn of the loop.
    void choose(const char* name)
    {
        auto* panel = menu();
        ASSERT_NE(panel, nullptr);
        auto* item = grs_test::findByName(*panel, name);
        ASSERT_NE(item, nullptr) << name;
        const juce::Component::SafePointer<juce::Component> closed(panel);
        harness.click(*item);
        grs_test::waitUntilDeleted(closed);
    }

    // A press through the peer with the real pointer at the same place: the window reads
    // where a held button is from the pointer.
    void holdOn(juce::Component& component)
    {
        const auto at = component.localPointToGlobal(component.getLocalBounds().getCentre());
        grs_test::warpPointer(at.x, at.y);
        harness.window().press(component);
    }

    juce::StringArray undoSteps() { return harness.processor().getUndoManager().getUndoDescriptions(); }

    EditorHarness harness;
};

TEST_F(LogoMenu, OpensUnderTheMenuButtonWithItsFourItemsAndTheButtonClosesIt)
{
    auto* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isAlwaysOnTop());
    EXPECT_EQ(panel->getParentComponent(), &harness.editor());
    const auto button = harness.boundsInEditor(*harness.find("menu"));
    EXPECT_EQ(harness.boundsInEditor(*panel), Bounds(button.getX(), button.getBottom(), 200, 112));

    struct Item
    {
        const char* name;
        const char* text;
    };
    const Item items[] = { { "logoMenuInit", "Init Preset" },
                           { "logoMenuTheme", "Customize Colors..." },
                           { "logoMenuUpdate", "Check for Updates..." },
                           { "logoMenuAccount", "Manage Account..." } };
    int y = 0;
    for (const auto& item : items)
    {
        auto* b = grs_test::findByName<ui_core::TextButton>(*panel, item.name);
        ASSERT_NE(b, nullptr) << item.name;
        EXPECT_EQ(b->getText(), item.text);
        EXPECT_EQ(b->getBounds(), Bounds(0, y, 200, 28)) << item.name;
        EXPECT_EQ(b->getStyle().justification, juce::Justification::centredLeft) << item.name;
        y += 28;
    }
    EXPECT_EQ(panel->getNumChildComponents(), 4);

    // A resized window keeps the menu under its button.
    harness.editor().setSize(800, 700);
    EXPECT_EQ(harness.boundsInEditor(*panel).getPosition(),
              harness.boundsInEditor(*harness.find("menu")).getBottomLeft());

    const juce::Component::SafePointer<juce::Component> closed(panel);
    harness.click(*harness.find("menu"));
    EXPECT_EQ(menu(), nullptr);
    grs_test::waitUntilDeleted(closed);
    ASSERT_NE(open(), nullptr);
}

TEST_F(LogoMenu, InitPresetClosesTheMenuAndRecordsOneStep)
{
    {
        auto& mixer = harness.processor().getLaneMixer();
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(3);
    }
    harness.processor().getUndoManager().clearUndoHistory();
    ASSERT_NE(open(), nullptr);
    choose("logoMenuInit");
    EXPECT_EQ(menu(), nullptr);
    const auto steps = undoSteps();
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0], "Initialize Preset");
    EXPECT_EQ(EditorHarness::tooltipOf(*harness.find("undo")), "Undo: Initialize Preset");
}

TEST_F(LogoMenu, EveryItemClosesTheMenuBeforeItsAction)
{
    // The update check asks this machine, where nothing answers.
    ASSERT_TRUE(update_check::setEndpointForTests("http://127.0.0.1:9/version"));
    for (const auto* name : { "logoMenuUpdate", "logoMenuAccount", "logoMenuTheme" })
    {
        ASSERT_NE(open(), nullptr) << name;
        choose(name);
        EXPECT_EQ(menu(), nullptr) << name;
        // The dialog it opened covers the window: a click beside its card closes it.
        for (const auto* overlay : { "updateOverlay", "accountOverlay" })
            if (auto* shown = harness.find(overlay))
            {
                const juce::Component::SafePointer<juce::Component> closed(shown);
                harness.window().click(*shown, { 2.0f, 2.0f });
                grs_test::waitUntilDeleted(closed);
            }
    }
    update_check::setEndpointForTests({});
    // The last one opened the colour editor.
    EXPECT_NE(harness.find("themeOverlay"), nullptr);
}

TEST_F(LogoMenu, APressElsewhereClosesItOnTheNextTickAPressOnItDoesNot)
{
    auto* panel = open();
    ASSERT_NE(panel, nullptr);
    auto& window = harness.window();

    // Held on the menu itself and on the menu button: it stays. (Each press is let go off
    // the window, so that it clicks nothing.)
    auto& button = *harness.find("menu");
    for (auto* held : { static_cast<juce::Component*>(panel), &button })
    {
        holdOn(*held);
        harness.tick();
        EXPECT_EQ(menu(), panel) << held->getName();
        grs_test::warpPointer(0, 0);
        window.moveAway();
        auto& content = window.content();
        window.releaseAt(content, { (float) content.getWidth() - 1.0f, (float) content.getHeight() - 1.0f });
        harness.pump(10);
    }

    // Held on the settings strip: it goes.
    auto& strip = *harness.find("settingsStrip");
    const juce::Component::SafePointer<juce::Component> closed(panel);
    holdOn(strip);
    harness.tick();
    EXPECT_EQ(menu(), nullptr);
    window.release(strip);
    grs_test::warpPointer(0, 0);
    grs_test::waitUntilDeleted(closed);
}

TEST_F(LogoMenu, ClosingTheWindowWithTheMenuOpenLeavesNothingBehind)
{
    ASSERT_NE(open(), nullptr);
    harness.close();
    harness.pump(20);
    harness.open();
    EXPECT_EQ(menu(), nullptr);
}
} // namespace
