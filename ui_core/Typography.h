#pragma once

#include "ui_core/DesignTokens.h"

#include <juce_graphics/juce_graphics.h>

namespace ui_core::typography
{
// A typography role resolved to an embedded font and its line metrics.
struct TextStyle
{
    juce::Font font { 14.0f };
    float lineHeight = 0.0f;
    float tracking = 0.0f;
    std::uint8_t flag = 0;
};

// Nunito is drawn 1.07 times its nominal size (and line height) to match the optical size
// of the other families. An unknown family or weight falls back to Inter Regular.
TextStyle make(const DesignTokens::Typography::Role& role);
} // namespace ui_core::typography
