#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{
enum class FontWeight
{
    Regular = 0,
    Medium = 1,
    SemiBold = 2,
    Bold = 3
};

// The embedded typefaces: each is parsed from the module's bytes once, on first use, and
// shared by every font of the interface until the process exits. Nothing is looked up on
// the system. Fonts built from these typefaces must not be given a style afterwards
// (boldened, setTypefaceStyle): that drops the typeface for a system lookup.
class FontCatalog
{
public:
    static juce::Typeface::Ptr interRegular();
    static juce::Typeface::Ptr interMedium();
    static juce::Typeface::Ptr nunitoRegular();
    static juce::Typeface::Ptr nunitoMedium();
    static juce::Typeface::Ptr nunitoSemiBold();
    static juce::Typeface::Ptr nunitoBold();
    static juce::Typeface::Ptr monoRegular();
    static juce::Typeface::Ptr monoBold();

    // Inter SemiBold for SemiBold, Inter Medium for every other weight.
    static juce::Font ui(FontWeight weight, float size);
    // Space Mono Regular whatever the weight.
    static juce::Font mono(FontWeight weight, float size);

    // A font of the typeface at the given height with extra kerning.
    static juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height, float kerning = 0.0f);
};
} // namespace ui_core
