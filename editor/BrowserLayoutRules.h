#pragma once

#include <juce_graphics/juce_graphics.h>

// The heights the two preset browsers give the curve area when they open and close, and where
// the whole-preset browser lies. Plain rules, so the window and its tests share them.
namespace browser_layout
{
inline constexpr int kTopStripHeight = 32;
inline constexpr int kBottomBandHeight = 58;
// The whole-preset browser keeps the mixer at least this high beneath it.
inline constexpr int kTopBrowserMinMixer = 320;
// The mixer with its sliders, and in Scan mode.
inline constexpr int kMixerHeight = 115;
inline constexpr int kScanMixerHeight = 70;
// What stays for the curve display below the curve browser, and the browser's least height.
inline constexpr int kCurveDisplayHeight = 146;
inline constexpr int kLaneBrowserMinHeight = 216;

struct Heights
{
    int mixer = 0;
    int toolArea = 0;
    bool operator==(const Heights&) const = default;
};

// What a browser remembers of the curve area when it opens.
struct SavedRecord
{
    int mixer = 0;
    bool mixerSaved = false;
    int toolArea = 0;
    bool toolAreaSaved = false;
    bool scanAtOpening = false;
};

// The whole-preset browser over a window of this size; the resize handle's top in window
// coordinates when the curve area has one below the top (0: none).
inline juce::Rectangle<int> topBrowserBounds(int width, int height, int resizeHandleY)
{
    int bottom = height - kBottomBandHeight;
    if (resizeHandleY > 0)
        bottom = juce::jmin(bottom, resizeHandleY);
    return { 0, kTopStripHeight, width, juce::jmax(0, bottom - kTopStripHeight) };
}

inline Heights topBrowserOpening(Heights now)
{
    return { juce::jmax(now.mixer, kTopBrowserMinMixer), 0 };
}

// Closing either browser: after a change of the mixer mode the mode's own height, else what
// was saved; the tool area of a selected lane as saved (or its open height), none without one.
// `restoreToolAreaAlways` is the curve browser closed at once for the whole-preset browser.
inline Heights closing(const SavedRecord& saved, Heights now, bool scanNow, bool laneSelected, int openToolArea,
                       bool restoreToolAreaAlways = false)
{
    if (scanNow != saved.scanAtOpening)
        return { scanNow ? kScanMixerHeight : kMixerHeight, laneSelected ? openToolArea : 0 };
    const int mixer = saved.mixerSaved ? saved.mixer : now.mixer;
    if (saved.toolAreaSaved && (laneSelected || restoreToolAreaAlways))
        return { mixer, saved.toolArea };
    return { mixer, laneSelected ? openToolArea : 0 };
}

// The curve browser in the tool area of a curve panel `panelHeight` high with margin m and
// space entry 6 s6.
inline Heights laneBrowserOpening(int minimumMixer, bool laneSelected, int panelHeight, int margin, int space6)
{
    const int mixer = juce::jmax(kScanMixerHeight, minimumMixer);
    if (! laneSelected)
        return { mixer, 0 };
    const int room = juce::jmax(0, panelHeight - 2 * margin) - kScanMixerHeight - margin - kCurveDisplayHeight;
    return { mixer, juce::jmax(room, margin + space6 + kLaneBrowserMinHeight) };
}
} // namespace browser_layout
