// The heights the two browsers give the curve area, and where the whole-preset browser lies.
#include "editor/BrowserLayoutRules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace browser_layout
{
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of Heights. Without it a failed comparison would print raw bytes instead of the two heights.
inline void PrintTo(const Heights& h, std::ostream* out)
{
    *out << "{mixer " << h.mixer << ", tool area " << h.toolArea << "}";
}
} // namespace browser_layout

namespace
{
using namespace browser_layout;

// The sum is 68. The tests hand it to closing() as the height of an open tool area when no saved
// one applies.
constexpr int kOpenToolArea = 8 + 4 + 56; // s6 + m + 56 with s6 8 and m 4

// The mixer gets the larger of its present height and 320: 115 grows to 320 and 400 stays 400. The
// tool area ends at 0 whatever it was.
TEST(BrowserLayoutRules, TheWholePresetBrowserKeepsTheMixerAtLeast320AndClosesTheToolArea)
{
    struct Case
    {
        Heights now, expected;
    };
    const Case cases[] = {
        { { 115, 68 }, { 320, 0 } },
        { { 70, 0 }, { 320, 0 } },
        { { 400, 68 }, { 400, 0 } },
        { { 320, 200 }, { 320, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(topBrowserOpening(c.now), c.expected) << c.now.mixer;
}

// A saved record counts only while the mixer is in the mode it was saved in. The blend record
// gives 115 and 90 back, but after a switch to Scan the mixer gets 70 and the tool area its open
// height of 68. Without a selected lane the tool area stays closed, except where `always` asks for
// a saved height regardless.
TEST(BrowserLayoutRules, ClosingRestoresWhatWasSavedUnlessTheMixerModeChanged)
{
    struct Case
    {
        const char* what;
        SavedRecord saved;
        Heights now;
        bool scanNow, laneSelected, always;
        Heights expected;
    };
    const SavedRecord blend { 115, true, 90, true, false };
    const SavedRecord scan { 70, true, 90, true, true };
    const SavedRecord nothing { 0, false, 0, false, false };
    const Case cases[] = {
        { "saved heights, lane selected", blend, { 320, 0 }, false, true, false, { 115, 90 } },
        { "saved heights, no lane", blend, { 320, 0 }, false, false, false, { 115, 0 } },
        { "switched to Scan meanwhile", blend, { 320, 0 }, true, true, false, { 70, kOpenToolArea } },
        { "switched to Scan, no lane", blend, { 320, 0 }, true, false, false, { 70, 0 } },
        { "switched out of Scan", scan, { 320, 0 }, false, true, false, { 115, kOpenToolArea } },
        { "nothing saved: current mixer, open tool area",
          nothing,
          { 250, 0 },
          false,
          true,
          false,
          { 250, kOpenToolArea } },
        { "nothing saved, no lane", nothing, { 250, 0 }, false, false, false, { 250, 0 } },
        { "closed at once: the saved tool area without a lane", blend, { 70, 300 }, false, false, true, { 115, 90 } },
        { "closed at once, nothing saved, no lane", nothing, { 70, 300 }, false, false, true, { 70, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(closing(c.saved, c.now, c.scanNow, c.laneSelected, kOpenToolArea, c.always), c.expected) << c.what;
}

// A panel of 800 leaves 800 - 8 - 70 - 4 - 146 = 572 for the tool area. A panel of 400 would leave
// 172, so the least height of 228 applies. Raising the minimum mixer to 320 changes the mixer's
// height but not the 572, which is still reckoned with 70.
TEST(BrowserLayoutRules, TheCurveBrowserFillsTheToolAreaAndLeavesTheCurveDisplayItsRoom)
{
    struct Case
    {
        int minimumMixer;
        bool laneSelected;
        int panelHeight;
        Heights expected;
    };
    // margin 4, space entry 6 8: the least tool area is 4 + 8 + 216 = 228.
    const Case cases[] = {
        { 0, true, 800, { 70, 800 - 8 - 70 - 4 - 146 } },
        { 0, true, 400, { 70, 228 } },
        { 0, true, 0, { 70, 228 } },
        { 0, false, 800, { 70, 0 } },
        { 320, true, 800, { 320, 800 - 8 - 70 - 4 - 146 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(laneBrowserOpening(c.minimumMixer, c.laneSelected, c.panelHeight, 4, 8), c.expected) << c.panelHeight;
}

// The lower edge is the handle or the bottom band, whichever is higher. For a height of 615 the
// band starts at 557, so a handle at 400 gives 400 - 32 = 368 and one at 600 gives 557 - 32 = 525.
// A handle at 0 or below is ignored, and a window too low for both strips gives height 0, not a
// negative one.
TEST(BrowserLayoutRules, TheWholePresetBrowserLiesBetweenTheTopStripAndTheBottomBandOrTheResizeHandle)
{
    struct Case
    {
        int width, height, handleY;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { 530, 615, 0, { 0, 32, 530, 615 - 58 - 32 } },
        { 530, 615, 400, { 0, 32, 530, 400 - 32 } },
        { 530, 615, 600, { 0, 32, 530, 615 - 58 - 32 } },
        { 530, 615, -5, { 0, 32, 530, 615 - 58 - 32 } },
        { 100, 60, 0, { 0, 32, 100, 0 } },
        { 100, 60, 20, { 0, 32, 100, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(topBrowserBounds(c.width, c.height, c.handleY), c.expected) << c.height << " " << c.handleY;
}
} // namespace
