// The theme overlay in a real window: the card's place, one onChange per slider move with
// all six values, Reset, the glow row dimmed while glow is off, a click outside, and an
// owner that closes the panel from its own OK and Cancel buttons and outside clicks
// (removed at once, deleted later: clean under AddressSanitizer).
#include "ui_core/RetireComponent.h"
#include "ui_core/RolePresets.h"
#include "ui_core/ThemeOverlayPanel.h"

#include "support/MessagePump.h"
#include "support/PointerAt.h"
#include "support/Screen.h"

#include <cmath>

namespace
{
using ui_core::ThemeOverlayPanel;

// The fields stand in the order in which onChange and onApply pass their arguments, because the
// handlers below build a record straight from a, b, c, d, e, f. Four neighbouring floats would
// swap without a compile error if this order changed.
struct Values
{
    float primaryHue, secondaryHue, primarySaturation, secondarySaturation;
    bool glowEnabled;
    float glowIntensity;

    // The comparison is exact, with no tolerance for the floats. That works because expected
    // records are read back from the panel or written as the same float literals, never
    // calculated.
    bool operator==(const Values&) const = default;
};

// GoogleTest picks this operator up when a comparison fails, so the message shows the six numbers
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Values& v)
{
    return out << "{" << v.primaryHue << ", " << v.secondaryHue << ", " << v.primarySaturation << ", "
               << v.secondarySaturation << ", " << v.glowEnabled << ", " << v.glowIntensity << "}";
}

// Reads the panel through its getters and not through a callback, so a test can hold what was
// reported against what the panel now stores.
Values valuesOf(const ThemeOverlayPanel& panel)
{
    return { panel.getPrimaryHue(),
             panel.getSecondaryHue(),
             panel.getPrimarySaturationScale(),
             panel.getSecondarySaturationScale(),
             panel.isGlowEnabled(),
             panel.getGlowIntensity() };
}

class ThemeOverlayPanelTest : public grs_test::ScreenTest
{
protected:
    static constexpr int kWidth = 600, kHeight = 500;

    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before a window is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<grs_test::TestWindow>(kWidth, kHeight);
        panel = std::make_unique<ThemeOverlayPanel>();
        panel->setStyle(ThemeOverlayRoles::Dark());
        // The handlers write into the fixture's own members, so the panel must not outlive the
        // fixture; TearDown drops it while the vectors still exist.
        panel->onChange = [this](float a, float b, float c, float d, bool e, float f) {
            changes.push_back({ a, b, c, d, e, f });
        };
        panel->onApply = [this](float a, float b, float c, float d, bool e, float f) {
            applies.push_back({ a, b, c, d, e, f });
        };
        panel->onCancel = [this] { ++cancels; };
        window->add(*panel, window->content().getLocalBounds());
    }

    void TearDown() override
    {
        // The panel goes first, while the window it was added to is still there. Messages are
        // pumped last, so that work queued by either of them can run before the next test starts.
        panel = nullptr;
        window = nullptr;
        grs_test::pumpMessages(10);
    }

    juce::Slider& slider(const char* name)
    {
        // EXPECT_ is used because a fatal ASSERT_ needs a function that returns void. The name is
        // streamed so that a failure says which control was looked for.
        auto* found = grs_test::findByName<juce::Slider>(*panel, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    juce::Component& child(const char* name)
    {
        auto* found = grs_test::findByName(*panel, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    void clickAt(juce::Component& component, juce::Point<float> local) { grs_test::clickAt(*window, component, local); }

    std::unique_ptr<grs_test::TestWindow> window;
    std::unique_ptr<ThemeOverlayPanel> panel;
    std::vector<Values> changes, applies;
    int cancels = 0;
};

TEST_F(ThemeOverlayPanelTest, CardIsCentredAndControlsSitInIt)
{
    const auto card = panel->getPanelBounds();
    // With the numbers put in, the card is at x = (600 - 320) / 2 = 140 and y = (500 - 390) / 2 =
    // 55, so it ends at 460 and 445.
    EXPECT_EQ(card, juce::Rectangle<int>((kWidth - 320) / 2, (kHeight - 390) / 2, 320, 390));
    // A margin of 24 on each side leaves 164 to 436 across and 79 to 421 down. The bounds of a
    // child are relative to its parent, so this comparison needs the controls to be direct
    // children of the panel.
    for (const char* name :
         { "primaryHueSlider", "secondaryHueSlider", "primarySaturationSlider", "secondarySaturationSlider",
           "glowToggle", "glowAmountSlider", "resetBtn", "cancelBtn", "okBtn" })
        EXPECT_TRUE(card.reduced(24).contains(child(name).getBounds())) << name;
    // A cast to a reference throws when the type is wrong, so these lines check the kind of button
    // as well as its text.
    EXPECT_EQ(dynamic_cast<ui_core::TextButton&>(child("okBtn")).getText(), "OK");
    EXPECT_EQ(dynamic_cast<ui_core::TextButton&>(child("cancelBtn")).getText(), "Cancel");
    EXPECT_EQ(dynamic_cast<ui_core::TextButton&>(child("resetBtn")).getText(), "Reset");

    // The card is drawn; the area around it stays clear over the editor.
    const auto style = ThemeOverlayRoles::Dark();
    const auto image = grs_test::snapshot(*panel);
    // The sample 6 pixels inside the left edge falls in the 24 pixel margin checked above, where
    // no listed control can cover the card colour. The two samples after it lie 4 pixels outside
    // the card and must have alpha 0, so even a faint tint over the editor would fail.
    EXPECT_TRUE(grs_test::near(grs_test::pixel(image, card.getX() + 6, card.getCentreY()), style.panelColour));
    EXPECT_EQ(grs_test::pixel(image, card.getX() - 4, card.getCentreY()).getAlpha(), 0);
    EXPECT_EQ(grs_test::pixel(image, card.getCentreX(), card.getBottom() + 4).getAlpha(), 0);
}

TEST_F(ThemeOverlayPanelTest, EverySliderMoveReportsAllSixValuesOnce)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop serve all five sliders: it names the single field that
        // this slider may change.
        float Values::*field;
        float minimum, maximum;
    };
    const Case cases[] = {
        { "primaryHueSlider", &Values::primaryHue, 0.0f, 1.0f },
        { "secondaryHueSlider", &Values::secondaryHue, 0.0f, 1.0f },
        { "primarySaturationSlider", &Values::primarySaturation, 0.25f, 2.0f },
        { "secondarySaturationSlider", &Values::secondarySaturation, 0.25f, 2.0f },
        { "glowAmountSlider", &Values::glowIntensity, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto& s = slider(c.name);
        const auto w = (float) s.getWidth(), cy = (float) s.getHeight() / 2.0f;
        // Clicks across the track, its two ends included (the range stops there).
        for (const float x : { 1.0f, 0.3f * w, 0.7f * w, w - 1.0f })
        {
            // Taken before the click, so that the expected record is the old one with a single
            // field replaced. A slider that also wrote into a neighbour's value would fail here.
            const auto before = valuesOf(*panel);
            changes.clear();
            clickAt(s, { x, cy });
            // Press and release together must give one report. The positions rise along the track,
            // so every click lands on a new value and a report is due each time.
            ASSERT_EQ(changes.size(), 1u) << c.name << " at " << x;
            auto expected = before;
            // The slider holds a double and the panel hands out floats; without the cast the exact
            // comparison could fail on the lost digits.
            expected.*(c.field) = (float) s.getValue();
            EXPECT_EQ(changes[0], expected) << c.name;
            EXPECT_EQ(valuesOf(*panel), expected) << c.name;
        }
        // The last click was one pixel from the right end, so the value must now be exactly the
        // top of the range, 2 for a saturation slider.
        EXPECT_EQ(valuesOf(*panel).*(c.field), c.maximum) << c.name;

        // A drag: one report per move that changes the value.
        changes.clear();
        // The clicks left the slider at its maximum, so the press at 0.2 is already a change. With
        // 0.4 and 0.6 that makes three reports; the release at 0.6 moves nothing and must not add
        // a fourth.
        grs_test::mouseAt(*window, s, { 0.2f * w, cy }, true);
        grs_test::mouseAt(*window, s, { 0.4f * w, cy }, true);
        grs_test::mouseAt(*window, s, { 0.6f * w, cy }, true);
        grs_test::mouseAt(*window, s, { 0.6f * w, cy }, false);
        EXPECT_EQ(changes.size(), 3u) << c.name;
        EXPECT_EQ(changes.back(), valuesOf(*panel)) << c.name;

        // The drag ended at 0.6 of the width, so reaching the minimum is a real move and not a
        // leftover from the first click.
        clickAt(s, { 1.0f, cy });
        EXPECT_EQ(valuesOf(*panel).*(c.field), c.minimum) << c.name;
    }
    // Moving sliders only previews: nothing in the whole loop may count as OK or Cancel.
    EXPECT_TRUE(applies.empty());
    EXPECT_EQ(cancels, 0);
}

TEST_F(ThemeOverlayPanelTest, ResetSetsTheControlsSilentlyAndReportsOnce)
{
    // Each of the six values differs from its default, so Reset has to move every one of them to
    // pass.
    panel->setValues(0.5f, 0.6f, 1.5f, 0.5f, false, 0.2f);
    EXPECT_TRUE(changes.empty()) << "setting values is silent";
    window->click(child("resetBtn"));
    const Values defaults { 0.011f, 0.086f, 1.0f, 1.0f, true, 0.716f };
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], defaults);
    EXPECT_EQ(valuesOf(*panel), defaults);
    // The controls are read directly as well, because the getters alone would not show a slider
    // left behind at its old position.
    EXPECT_FLOAT_EQ((float) slider("primaryHueSlider").getValue(), 0.011f);
    EXPECT_FLOAT_EQ((float) slider("secondaryHueSlider").getValue(), 0.086f);
    EXPECT_FLOAT_EQ((float) slider("primarySaturationSlider").getValue(), 1.0f);
    EXPECT_FLOAT_EQ((float) slider("secondarySaturationSlider").getValue(), 1.0f);
    EXPECT_FLOAT_EQ((float) slider("glowAmountSlider").getValue(), 0.716f);
    EXPECT_TRUE(dynamic_cast<juce::Button&>(child("glowToggle")).getToggleState());
}

// The strongest difference of the area's pixels from the card colour, 0 to 255.
int strongestContrast(const juce::Image& image, juce::Rectangle<int> area, juce::Colour card)
{
    // Takes the largest gap in any one colour channel over all the pixels. A card at 30 with text
    // at 230 gives 200, and an empty area or one of plain card colour gives 0.
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            best = juce::jmax(best, std::abs((int) p.getRed() - (int) card.getRed()),
                              std::abs((int) p.getGreen() - (int) card.getGreen()),
                              std::abs((int) p.getBlue() - (int) card.getBlue()));
        }
    return best;
}

TEST_F(ThemeOverlayPanelTest, GlowAmountRowIsDimmedWhileGlowIsOff)
{
    const auto style = ThemeOverlayRoles::Dark();
    auto& amount = slider("glowAmountSlider");
    // The label row above the slider (label left, value right) and the slider row itself.
    const auto labelRow = amount.getBounds().translated(0, -(style.rowHeight + 2));
    const auto sliderRow = amount.getBounds();

    // The picture with glow on is the baseline. Finding the thumb in it proves that the colour
    // count can see a thumb at all; otherwise the zero counts later would mean nothing.
    const auto on = grs_test::snapshot(*panel);
    ASSERT_TRUE(amount.isEnabled());
    EXPECT_GT(grs_test::countNear(on, sliderRow, style.thumbColour), 0) << "thumb drawn";

    // Switching glow off is reported once and keeps the amount at 0.716, so switching it on again
    // has a value to return to.
    window->click(child("glowToggle"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].glowEnabled);
    EXPECT_EQ(changes[0].glowIntensity, 0.716f);
    // A further layout pass must not bring the slider back to life while glow is off.
    panel->resized();
    EXPECT_FALSE(amount.isEnabled());

    const auto off = grs_test::snapshot(*panel);
    EXPECT_EQ(grs_test::countNear(off, sliderRow, style.thumbColour), 0) << "no slider drawn";
    EXPECT_EQ(grs_test::countNear(off, sliderRow, style.trackColour, 2), 0) << "no track drawn";
    // Label and value at alpha 0.3: 0.3 of their full contrast against the card.
    const auto full = strongestContrast(on, labelRow, style.panelColour);
    const auto dimmed = strongestContrast(off, labelRow, style.panelColour);
    // The guard keeps the ratio meaningful: at a contrast of 60 one colour level is about 0.017,
    // well inside the tolerance of 0.06. It also rules out a division by zero.
    ASSERT_GT(full, 60);
    EXPECT_NEAR((double) dimmed / full, 0.3, 0.06) << dimmed << " of " << full;

    // The rows above keep their full contrast.
    const auto satRow = slider("secondarySaturationSlider").getBounds().translated(0, -(style.rowHeight + 2));
    // Equality is exact here because this row should be drawn identically in both pictures.
    EXPECT_EQ(strongestContrast(off, satRow, style.panelColour), strongestContrast(on, satRow, style.panelColour));

    window->click(child("glowToggle"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].glowEnabled);
    EXPECT_TRUE(amount.isEnabled());
}

TEST_F(ThemeOverlayPanelTest, AClickOutsideTheCardCancels)
{
    const auto card = panel->getPanelBounds();
    // This point is at (300, 85), inside the card but on none of its controls. The next click at
    // (10, 10) is left of and above the card, which starts at (140, 55).
    clickAt(*panel, card.getCentre().toFloat().withY((float) card.getY() + 30.0f)); // on the card's title
    EXPECT_EQ(cancels, 0);
    clickAt(*panel, { 10.0f, 10.0f });
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(applies.empty());
}

// The owner closes the panel from inside its own handlers, as the editor does: off its
// parent at once, deleted on a later turn of the message loop.
TEST_F(ThemeOverlayPanelTest, ClosingFromItsOwnButtonsAndAnOutsideClickIsClean)
{
    for (const char* closer : { "okBtn", "cancelBtn", "outside" })
    {
        // The first pass uses the panel from SetUp. Each pass ends with the pointer empty, so the
        // later ones build and add a fresh panel.
        if (panel == nullptr)
        {
            panel = std::make_unique<ThemeOverlayPanel>();
            panel->setStyle(ThemeOverlayRoles::Dark());
            window->add(*panel, window->content().getLocalBounds());
        }
        // The six values differ from one another and from the defaults, so a mixed-up argument or
        // a silent reset would show in the applied record.
        panel->setValues(0.3f, 0.4f, 1.25f, 0.75f, false, 0.5f);
        applies.clear();
        cancels = 0;
        // The owning pointer is emptied at once and can't tell when the object dies. A SafePointer
        // turns null exactly at deletion, which separates "removed" from "deleted".
        const juce::Component::SafePointer<ThemeOverlayPanel> watch(panel.get());
        // The panel's click code and this very function object are still running when the handler
        // retires the panel. Deleting it on the spot would destroy both under their own feet, so
        // deletion has to wait.
        panel->onApply = [this](float a, float b, float c, float d, bool e, float f) {
            applies.push_back({ a, b, c, d, e, f });
            ui_core::retireComponent(panel);
        };
        panel->onCancel = [this] {
            ++cancels;
            ui_core::retireComponent(panel);
        };

        if (juce::String(closer) == "outside")
            clickAt(*panel, { 5.0f, 5.0f });
        else
            window->click(child(closer));

        EXPECT_EQ(panel, nullptr) << closer;
        EXPECT_EQ(window->content().getNumChildComponents(), 0) << closer << ": removed at once";
        ASSERT_NE(watch.getComponent(), nullptr) << closer << ": not deleted inside its own handler";
        EXPECT_FALSE(watch->isVisible()) << closer;
        if (juce::String(closer) == "okBtn")
        {
            ASSERT_EQ(applies.size(), 1u);
            EXPECT_EQ(applies[0], (Values { 0.3f, 0.4f, 1.25f, 0.75f, false, 0.5f }));
            EXPECT_EQ(cancels, 0);
        }
        else
        {
            EXPECT_TRUE(applies.empty()) << closer;
            EXPECT_EQ(cancels, 1) << closer;
        }
        // Waits for the deferred deletion to happen, so no pass leaves an old panel behind for the
        // next one.
        EXPECT_TRUE(grs_test::pumpUntil([&] { return watch.getComponent() == nullptr; })) << closer << " deleted";
    }
}

TEST_F(ThemeOverlayPanelTest, AWindowSmallerThanTheCardGivesNoNegativeSizes)
{
    // Both sizes are smaller than the 320 by 390 card. The controls may shrink to nothing but not
    // below zero, while the card itself keeps its full size.
    for (const auto size : { juce::Rectangle<int>(0, 0, 200, 200), { 0, 0, 40, 30 } })
    {
        panel->setBounds(size);
        for (auto* c : panel->getChildren())
        {
            EXPECT_GE(c->getWidth(), 0) << c->getName();
            EXPECT_GE(c->getHeight(), 0) << c->getName();
        }
        EXPECT_EQ(panel->getPanelBounds().getWidth(), 320);
        EXPECT_EQ(panel->getPanelBounds().getHeight(), 390);
        grs_test::snapshot(*panel); // paints without trouble
    }
}
} // namespace
