#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// Every colour, radius, spacing, stroke width, opacity and size the interface draws with.
// Colours are computed from three ramps whose hue and saturation follow ThemeOverrides.
// Each token function keeps one record of its own and rebuilds it when the theme's
// version has moved, so a read is one comparison. A returned reference is valid until the
// next theme change: callers copy the fields they need at once. Message thread only.
namespace DesignTokens
{
namespace Scale
{
// Steps 0 to 10; neutral has 10 steps and answers steps above 9 with step 9.
juce::Colour primary(unsigned int step);
juce::Colour secondary(unsigned int step);
juce::Colour neutral(unsigned int step);
} // namespace Scale

namespace Semantic
{
struct Colors
{
    juce::Colour background, surface, surfaceRaised, surfaceHigh, surfaceTrack, surfaceInset, surfaceInsetAlt;
    juce::Colour textAccent, textPrimary, textHighlight, textInverse, textSecondary, textDisabled;
    juce::Colour reserved13, reserved14, reserved15;
    juce::Colour borderHover, borderSubtle, borderStrong;
    juce::Colour interactive, interactiveHover, interactivePressed, interactiveBright, reserved23, interactiveMuted;
    juce::Colour interactiveSecondary, reserved26, reserved27, reserved28;
    juce::Colour fieldBackground, fieldText, reserved31, fieldBorder, fieldBorderFocus, fieldSelection;
    juce::Colour reserved35, reserved36, reserved37, reserved38, reserved39, reserved40, reserved41, reserved42,
        reserved43, reserved44;
    juce::Colour accent, accentHover, accentPressed, reserved48;
    juce::Colour accentSecondary, accentSecondaryHover, reserved51, reserved52, reserved53;
    juce::Colour iconActive, icon, reserved56, iconBackground, iconBackgroundHover;
    juce::Colour reserved59, reserved60, reserved61, reserved62, reserved63, reserved64, reserved65, reserved66,
        reserved67, reserved68, reserved69, reserved70;

    static constexpr std::size_t count = 71;

    // Entry `index` in record order (other parts of the interface cite entries by position).
    juce::Colour at(std::size_t index) const;
};

struct Opacity
{
    float controlRest, controlHover, controlActive;
    float reserved3, reserved4, reserved5;
    float buttonRest, buttonHover, buttonDown, buttonToggled, buttonToggledHover, buttonToggledDown;
    float reserved12, trackTint, reserved14;
    float reserved15, reserved16, reserved17;
    float reserved18, reserved19, reserved20, reserved21, reserved22, reserved23;
    float reserved24, reserved25, reserved26, reserved27, reserved28, faint, reserved30, reserved31;
};

struct Shape
{
    float radiusNone, radiusSmall, radiusCompact, radiusControl, radiusMedium, radiusPanel, radiusLarge, radiusDialog;
};

struct Space
{
    int gutter, padding, gap, none, xxs, reserved5, xs, sm, md;
};

struct Thickness
{
    float heavy, hairline, thin, medium, thick;
};

struct Dimension
{
    int iconSmall, iconMedium, iconLarge, controlHeight, controlMinWidth, compactHeight;
    float metric0, metric1, metric2;
};

const Colors& color();
const Opacity& opacity();
const Shape& shape();
const Space& space();
const Thickness& thickness();
const Dimension& dimension();
} // namespace Semantic

namespace Theme
{
struct ButtonVariant
{
    juce::Colour backgroundColour, backgroundHoverColour, backgroundDownColour;
    juce::Colour textColour, textHoverColour, textDownColour;
    float backgroundAlpha, hoverAlpha, downAlpha, toggledAlpha, toggledHoverAlpha, toggledDownAlpha;
    float cornerRadius;
    int paddingX, paddingY, height, minWidth;
};

// The outline variant carries six metrics where the others carry alphas and a radius.
struct OutlineButtonVariant
{
    juce::Colour backgroundColour, backgroundHoverColour, backgroundDownColour;
    juce::Colour textColour, textHoverColour, textDownColour;
    std::array<float, 6> metrics;
    int paddingX, paddingY, height, minWidth;
};

struct Buttons
{
    ButtonVariant primary, secondary, neutral, subtle;
    OutlineButtonVariant outline;
    ButtonVariant ghost;
};

struct Icon
{
    juce::Colour active, normal, activePressed, muted, background, selected;
    int sizeSmall, sizeMedium, sizeLarge, padding;
    float cornerRadius;
};

struct Field
{
    juce::Colour background, text, dimText, outline, focusedOutline, selection, shadow;
};

struct Visualization
{
    juce::Colour background, curveGlow, curveShadow, curveHighlight, backgroundRaised;
    juce::Colour curve, hotCore, laneCurve, laneHotCore, grid, crosshair;
    juce::Colour snapMinor, snapMajor, snapCentre, snapBorder;
    float snapMinorAlpha, snapMajorAlpha, snapCentreAlpha, snapBorderAlpha;
    float metric4, metric5, curveWidth, snapMinorWidth, snapMajorWidth, snapCentreWidth, snapBorderThickness,
        gridThickness, cornerRadius;
    int glowRadiusHint;
    juce::Colour anchorOutline, anchorAccent;
    float anchorSize;
    int anchorCountHint;
    float anchorMetric;
};

struct PanelFrame
{
    juce::Colour background, text, border;
    float borderAlpha, textAlpha;
    int paddingX, paddingY;
    float cornerRadius;
    int borderWidth;
    float shadowAlpha;
    int shadowOffset, shadowRadius;
};

struct MixerDisplayBlock
{
    juce::Colour background, backgroundHover, track, text, border, borderHover;
    float metric0, metric1, metric2, metric3, cornerRadius;
    int paddingX, paddingY;
    float borderWidth;
    int gap, reserved0, reserved1, reserved2;
};

struct MixerControlsBlock
{
    juce::Colour background, border;
    float backgroundAlpha, borderAlpha, cornerRadius;
    int padding, gap, spacing;
    float borderWidth;
    int shadowOffset;
    float shadowAlpha;
    int shadowRadius, captionGap;
};

struct Panel
{
    PanelFrame frame;
    MixerDisplayBlock mixerDisplay;
    MixerControlsBlock mixerControls;
};

struct Combo
{
    juce::Colour text, hoverFill, hoverOutline;
    float hoverFillAlpha, hoverOutlineAlpha, cornerRadius;
    int itemPaddingX, itemPaddingY;
    float outlineThickness;
};

// The maker's artwork: opaque black becomes `dark`, opaque white `light`.
struct Korvel
{
    juce::Colour dark, light;
};

const Buttons& button();
const Icon& icon();
const Field& field();
const Visualization& visualization();
const Panel& panel();
const Combo& combo();
const Korvel& korvel();
} // namespace Theme

namespace Typography
{
// A text role: family, weight, nominal size and line height, tracking. Constant.
struct Role
{
    enum Family : std::uint8_t
    {
        SpaceMono = 0,
        Nunito = 1,
        Inter = 2
    };

    enum Weight : std::uint8_t
    {
        Bold = 0,
        Medium = 1,
        Regular = 2,
        SemiBold = 3
    };

    std::uint8_t kind = 1;
    std::uint8_t family = Inter;
    std::uint8_t weight = Regular;
    float size = 14.0f;
    float lineHeight = 20.0f;
    float tracking = 0.0f;
    std::uint8_t flag = 0;
};

const Role& body_small();
const Role& body();
const Role& heading_medium();
const Role& button();
const Role& mono_body();
} // namespace Typography
} // namespace DesignTokens
