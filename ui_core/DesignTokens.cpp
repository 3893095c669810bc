/*
 * Turns the theme's hues and saturation scales into colours, and groups them with fixed alphas and
 * sizes into records for the user interface. A ramp step supplies saturation and brightness, the
 * theme supplies the hue, and the records pick their colours by ramp and step. Each record lives
 * in a function static and is refilled in place when the theme's version number has changed, so a
 * reference stays valid while its contents may change. Whoever edits the theme has to move the
 * version after the new values are set, or the records keep the old colours. The typography roles
 * are constants outside this scheme.
 */
#include "ui_core/DesignTokens.h"

#include "ui_core/ThemeOverrides.h"

namespace DesignTokens
{
namespace
{
// A ramp entry has no hue: that is added at lookup, so one table serves whatever hue the theme
// has.
struct RampStep
{
    float saturation;
    float brightness;
};

// Brightness rises from step 0 to step 9, while the low saturation leaves just a tint. This ramp
// ends at 9, one step before the other two, so asking for neutral 10 gives step 9.
constexpr std::array<RampStep, 10> kNeutral { { { 0.027f, 0.07f },
                                                { 0.027f, 0.10f },
                                                { 0.041f, 0.14f },
                                                { 0.041f, 0.18f },
                                                { 0.054f, 0.27f },
                                                { 0.054f, 0.45f },
                                                { 0.041f, 0.64f },
                                                { 0.041f, 0.75f },
                                                { 0.027f, 0.83f },
                                                { 0.027f, 0.94f } } };

constexpr std::array<RampStep, 11> kPrimary { { { 0.948f, 0.30f },
                                                { 0.853f, 0.39f },
                                                { 0.785f, 0.48f },
                                                { 0.731f, 0.58f },
                                                { 0.677f, 0.78f },
                                                { 0.650f, 0.88f },
                                                { 0.623f, 0.90f },
                                                { 0.636f, 0.99f },
                                                { 0.636f, 1.00f },
                                                { 0.501f, 0.98f },
                                                { 0.474f, 0.99f } } };

// Brightness matches the primary ramp step for step, so the same step number has equal brightness
// in both. The first three saturations are already 1, so a theme scale above 1 changes nothing
// there.
constexpr std::array<RampStep, 11> kSecondary { { { 1.0f, 0.30f },
                                                  { 1.0f, 0.39f },
                                                  { 1.0f, 0.48f },
                                                  { 0.964f, 0.58f },
                                                  { 0.893f, 0.78f },
                                                  { 0.857f, 0.88f },
                                                  { 0.822f, 0.90f },
                                                  { 0.839f, 0.99f },
                                                  { 0.839f, 1.00f },
                                                  { 0.661f, 0.98f },
                                                  { 0.625f, 0.99f } } };

// A step past the end gives the last entry instead of reading outside the array. The scaled
// saturation is held to 0..1: 0.948 at a scale of 1.2 would be 1.138 and becomes 1. Brightness is
// never scaled by the theme.
template <std::size_t N>
juce::Colour rampColour(const std::array<RampStep, N>& ramp, unsigned int step, float hue, float saturationScale)
{
    const auto& s = ramp[std::min<std::size_t>(step, N - 1)];
    const auto saturation = juce::jlimit(0.0f, 1.0f, s.saturation * saturationScale);
    // The cast selects the constructor that takes alpha as a byte, where 255 is opaque; another
    // one takes a float alpha.
    return juce::Colour(hue, saturation, s.brightness, (juce::uint8) 255);
}

int currentVersion() noexcept
{
    // Relaxed order makes only the number itself atomic. It does not order the theme's other
    // fields for a reader on another thread.
    return ThemeOverrides::instance().version.load(std::memory_order_relaxed);
}

// The one cache rule of every token function: rebuild when the theme's version moved.
template <typename Record, typename Fill>
const Record& cachedRecord(Record& record, int& cachedVersion, Fill&& fill)
{
    // The version is read once, before the fill. If it moves while the fill runs, the older number
    // is stored and the next call rebuilds.
    const auto version = currentVersion();
    if (version != cachedVersion)
    {
        // The fill overwrites the existing object, so references handed out earlier see the new
        // values, but a copied record does not.
        fill(record);
        cachedVersion = version;
    }
    return record;
}

enum class Ramp
{
    N,
    P,
    S
};

// Names a ramp and step instead of holding a colour, which lets the colour table be constexpr
// although the theme can change at run time.
struct ColorSource
{
    Ramp ramp;
    unsigned int step;
};

juce::Colour fromRamp(ColorSource source)
{
    switch (source.ramp)
    {
        case Ramp::N: return Scale::neutral(source.step);
        case Ramp::P: return Scale::primary(source.step);
        case Ramp::S: return Scale::secondary(source.step);
    }
    // Reached only by a value outside the enum; the result is transparent black.
    return {};
}

using C = Semantic::Colors;

// Record order, field and ramp step of every semantic colour.
constexpr std::array<std::pair<juce::Colour C::*, ColorSource>, C::count> kColorTable { {
    { &C::background, { Ramp::N, 2 } },
    { &C::surface, { Ramp::N, 1 } },
    { &C::surfaceRaised, { Ramp::N, 3 } },
    { &C::surfaceHigh, { Ramp::N, 4 } },
    { &C::surfaceTrack, { Ramp::N, 1 } },
    { &C::surfaceInset, { Ramp::N, 0 } },
    { &C::surfaceInsetAlt, { Ramp::N, 0 } },
    { &C::textAccent, { Ramp::P, 6 } },
    { &C::textPrimary, { Ramp::N, 8 } },
    { &C::textHighlight, { Ramp::P, 9 } },
    { &C::textInverse, { Ramp::N, 1 } },
    { &C::textSecondary, { Ramp::N, 5 } },
    { &C::textDisabled, { Ramp::N, 4 } },
    { &C::reserved13, { Ramp::N, 0 } },
    { &C::reserved14, { Ramp::N, 0 } },
    { &C::reserved15, { Ramp::N, 0 } },
    { &C::borderHover, { Ramp::N, 3 } },
    { &C::borderSubtle, { Ramp::N, 2 } },
    { &C::borderStrong, { Ramp::N, 4 } },
    { &C::interactive, { Ramp::P, 5 } },
    { &C::interactiveHover, { Ramp::P, 6 } },
    { &C::interactivePressed, { Ramp::P, 7 } },
    { &C::interactiveBright, { Ramp::P, 10 } },
    { &C::reserved23, { Ramp::P, 6 } },
    { &C::interactiveMuted, { Ramp::P, 5 } },
    { &C::interactiveSecondary, { Ramp::S, 6 } },
    { &C::reserved26, { Ramp::S, 7 } },
    { &C::reserved27, { Ramp::S, 10 } },
    { &C::reserved28, { Ramp::S, 6 } },
    { &C::fieldBackground, { Ramp::N, 0 } },
    { &C::fieldText, { Ramp::N, 9 } },
    { &C::reserved31, { Ramp::N, 6 } },
    { &C::fieldBorder, { Ramp::N, 3 } },
    { &C::fieldBorderFocus, { Ramp::P, 5 } },
    { &C::fieldSelection, { Ramp::P, 8 } },
    { &C::reserved35, { Ramp::N, 0 } },
    { &C::reserved36, { Ramp::P, 4 } },
    { &C::reserved37, { Ramp::N, 5 } },
    { &C::reserved38, { Ramp::P, 6 } },
    { &C::reserved39, { Ramp::N, 7 } },
    { &C::reserved40, { Ramp::N, 8 } },
    { &C::reserved41, { Ramp::N, 3 } },
    { &C::reserved42, { Ramp::N, 4 } },
    { &C::reserved43, { Ramp::N, 5 } },
    { &C::reserved44, { Ramp::N, 0 } },
    { &C::accent, { Ramp::P, 6 } },
    { &C::accentHover, { Ramp::P, 7 } },
    { &C::accentPressed, { Ramp::P, 5 } },
    { &C::reserved48, { Ramp::P, 10 } },
    { &C::accentSecondary, { Ramp::S, 6 } },
    { &C::accentSecondaryHover, { Ramp::S, 7 } },
    { &C::reserved51, { Ramp::S, 5 } },
    { &C::reserved52, { Ramp::S, 10 } },
    { &C::reserved53, { Ramp::N, 0 } },
    { &C::iconActive, { Ramp::P, 6 } },
    { &C::icon, { Ramp::N, 8 } },
    { &C::reserved56, { Ramp::P, 7 } },
    { &C::iconBackground, { Ramp::N, 1 } },
    { &C::iconBackgroundHover, { Ramp::N, 4 } },
    { &C::reserved59, { Ramp::N, 1 } },
    { &C::reserved60, { Ramp::P, 7 } },
    { &C::reserved61, { Ramp::S, 7 } },
    { &C::reserved62, { Ramp::P, 4 } },
    { &C::reserved63, { Ramp::P, 8 } },
    { &C::reserved64, { Ramp::N, 0 } },
    { &C::reserved65, { Ramp::N, 1 } },
    { &C::reserved66, { Ramp::N, 2 } },
    { &C::reserved67, { Ramp::N, 8 } },
    { &C::reserved68, { Ramp::N, 3 } },
    { &C::reserved69, { Ramp::N, 0 } },
    { &C::reserved70, { Ramp::N, 8 } },
} };

// These shorthands compute the colour from the theme at the moment of the call. Use them inside a
// fill: a result stored elsewhere would not follow a theme change.
juce::Colour n(unsigned int step)
{
    return Scale::neutral(step);
}
juce::Colour p(unsigned int step)
{
    return Scale::primary(step);
}
juce::Colour s(unsigned int step)
{
    return Scale::secondary(step);
}

// Spreads the two arrays over the variant's fields in order, so the position of a colour or alpha
// decides its role. The closing 32 and 72 are the same for each variant built here.
Theme::ButtonVariant buttonVariant(std::array<juce::Colour, 6> colours, std::array<float, 6> alphas, float radius,
                                   int paddingX, int paddingY)
{
    return { colours[0], colours[1], colours[2], colours[3], colours[4], colours[5], alphas[0], alphas[1], alphas[2],
             alphas[3],  alphas[4],  alphas[5],  radius,     paddingX,   paddingY,   32,        72 };
}
} // namespace

namespace Scale
{
// Computed on each call without a cache. A changed hue shows here at once, while the records wait
// for the version to move.
juce::Colour primary(unsigned int step)
{
    const auto& theme = ThemeOverrides::instance();
    return rampColour(kPrimary, step, theme.primaryHue, theme.primarySaturationScale);
}

juce::Colour secondary(unsigned int step)
{
    const auto& theme = ThemeOverrides::instance();
    return rampColour(kSecondary, step, theme.secondaryHue, theme.secondarySaturationScale);
}

// Uses the primary hue and saturation scale, so changing the primary colour also tints the greys.
juce::Colour neutral(unsigned int step)
{
    const auto& theme = ThemeOverrides::instance();
    return rampColour(kNeutral, step, theme.primaryHue, theme.primarySaturationScale);
}
} // namespace Scale

namespace Semantic
{
// The index counts rows of the colour table, so reordering rows changes what a number means: 0 is
// background and 1 is surface. An index of count or more gives transparent black. The table needs
// a row for each of the count entries, as a missing one would leave a null member pointer to be
// read here.
juce::Colour Colors::at(std::size_t index) const
{
    return index < count ? this->*(kColorTable[index].first) : juce::Colour();
}

const Colors& color()
{
    static Colors record {};
    // The -1 differs from any version the theme counts up from 0, so the first call fills the
    // record. The other cached records start the same way.
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion, [](Colors& r) {
        // Each row writes its field through the member pointer. Background, for instance, is
        // neutral step 2: saturation 0.041 times the theme's scale, brightness 0.14.
        for (const auto& [field, source] : kColorTable)
            r.*field = fromRamp(source);
    });
}

const Opacity& opacity()
{
    static Opacity record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion, [](Opacity& r) {
        // Values are matched to fields by position, here and in the other brace lists. A field
        // inserted in the middle of the struct shifts the values after it, so change struct and
        // list together. These numbers don't depend on the theme; a rebuild writes the same ones
        // again.
        r = { 0.4f, 0.6f,  0.8f, 0.4f, 0.6f, 0.8f, 0.4f, 0.6f, 0.6f, 0.4f, 0.6f, 0.6f, 0.1f,  0.2f, 0.3f,  0.1f,
              0.2f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.8f, 0.6f, 0.4f, 0.15f, 0.1f, 0.05f, 0.0f };
    });
}

const Shape& shape()
{
    static Shape record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion,
                        [](Shape& r) { r = { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 8.0f, 10.0f, 12.0f }; });
}

const Space& space()
{
    static Space record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion, [](Space& r) { r = { 6, 16, 8, 0, 2, 3, 4, 8, 12 }; });
}

const Thickness& thickness()
{
    static Thickness record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion, [](Thickness& r) { r = { 4.0f, 1.0f, 1.5f, 2.0f, 2.5f }; });
}

const Dimension& dimension()
{
    static Dimension record {};
    static int cachedVersion = -1;
    // Whole sizes come before the fractional ones. A float literal in an int's place fails to
    // compile, but two swapped ints go unnoticed.
    return cachedRecord(record, cachedVersion, [](Dimension& r) { r = { 14, 24, 26, 32, 72, 18, 2.0f, 3.75f, 3.0f }; });
}
} // namespace Semantic

namespace Theme
{
const Buttons& button()
{
    static Buttons record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion, [](Buttons& r) {
        // The accent alphas serve primary and secondary, the neutral alphas serve neutral and
        // subtle, so an edit here changes two variants at once.
        const std::array<float, 6> accentAlphas { 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.25f };
        const std::array<float, 6> neutralAlphas { 0.4f, 0.6f, 0.6f, 0.4f, 0.6f, 0.6f };
        // Primary and secondary use the same steps 6, 7 and 5 and differ only in the ramp.
        r.primary = buttonVariant({ p(6), p(7), p(5), n(0), n(0), n(0) }, accentAlphas, 8.0f, 16, 8);
        r.secondary = buttonVariant({ s(6), s(7), s(5), n(0), n(0), n(0) }, accentAlphas, 8.0f, 16, 8);
        r.neutral = buttonVariant({ n(1), n(1), n(1), n(8), n(8), p(9) }, neutralAlphas, 6.0f, 16, 8);
        r.subtle = buttonVariant({ n(4), n(4), n(4), n(8), n(8), n(1) }, neutralAlphas, 8.0f, 16, 8);
        // Outline groups its six floats in a nested list, so it is filled directly and not through
        // buttonVariant. Its 32 and 72 are therefore written out and need changing separately.
        r.outline = { p(6), p(6), p(6), n(0), n(0), n(0), { 0.2f, 0.3f, 0.4f, 0.6f, 0.8f, 2.0f }, 16, 8, 32, 72 };
        // Ghost has subtle's six colours, but its first two alphas are 0, which makes whatever
        // they apply to invisible, and it adds no padding.
        r.ghost = buttonVariant({ n(4), n(4), n(4), n(8), n(8), n(1) }, { 0.0f, 0.0f, 0.3f, 0.1f, 0.2f, 0.25f }, 8.0f,
                                0, 0);
    });
}

const Icon& icon()
{
    static Icon record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion,
                        [](Icon& r) { r = { p(6), n(8), p(7), n(4), n(1), p(6), 14, 24, 26, 6, 8.0f }; });
}

const Field& field()
{
    static Field record {};
    static int cachedVersion = -1;
    // These are the ramp steps the semantic table lists from fieldBackground to reserved35,
    // repeated here and not read from it. To keep the two equal, change a step in both places.
    return cachedRecord(record, cachedVersion, [](Field& r) { r = { n(0), n(9), n(6), n(3), p(5), p(8), n(0) }; });
}

const Visualization& visualization()
{
    static Visualization record {};
    static int cachedVersion = -1;
    return cachedRecord(record,
                        cachedVersion, [](Visualization& r) {
                            // Colours, alphas, sizes and counts are mixed: two more colours, n(0)
                            // and p(7), follow the sizes near the end. Count positions against the
                            // struct before editing.
                            r = { n(1), p(7), p(4), p(8),  n(2), p(6),  p(10), s(7),  s(10), n(4), p(7), n(4),
                                  n(4), n(4), n(4), 0.05f, 0.1f, 0.15f, 0.0f,  0.8f,  0.1f,  2.0f, 1.0f, 1.0f,
                                  1.0f, 1.0f, 1.0f, 6.0f,  16,   n(0),  p(7),  3.75f, 4,     1.5f };
                        });
}

const Panel& panel()
{
    static Panel record {};
    static int cachedVersion = -1;
    // The three parts are separate structs with field orders of their own, so a value's position
    // in one list says nothing about the others.
    return cachedRecord(record, cachedVersion, [](Panel& r) {
        r.frame = { n(1), n(8), n(2), 1.0f, 0.8f, 16, 16, 6.0f, 1, 0.06f, 1, 3 };
        r.mixerDisplay = { n(2), n(3), n(1), n(8), n(2), n(3), 1.0f, 0.6f, 0.6f, 0.8f, 6.0f, 8, 4, 1.0f, 2, 0, 0, 0 };
        r.mixerControls = { n(3), n(3), 0.3f, 0.8f, 6.0f, 16, 8, 4, 1.0f, 3, 0.14f, 4, 9 };
    });
}

const Combo& combo()
{
    static Combo record {};
    static int cachedVersion = -1;
    return cachedRecord(record, cachedVersion,
                        [](Combo& r) { r = { n(8), n(3), n(3), 0.6f, 0.8f, 4.0f, 16, 6, 1.0f }; });
}

const Korvel& korvel()
{
    static Korvel record {};
    static int cachedVersion = -1;
    // Both colours come from the neutral ramp, its darkest step and step 8, and so follow the
    // primary hue.
    return cachedRecord(record, cachedVersion, [](Korvel& r) { r = { n(0), n(8) }; });
}
} // namespace Theme

namespace Typography
{
namespace
{
// Being constexpr, a role is fixed when compiled and needs no version check. The last two fields
// are 0 for each role made here.
constexpr Role role(std::uint8_t kind, std::uint8_t family, std::uint8_t weight, float size, float lineHeight)
{
    return { kind, family, weight, size, lineHeight, 0.0f, 0 };
}
} // namespace

const Role& body_small()
{
    // Static storage keeps the returned reference valid after the call; the other roles rely on
    // this too.
    static constexpr Role r = role(1, Role::Nunito, Role::Regular, 12.0f, 18.0f);
    return r;
}

const Role& body()
{
    static constexpr Role r = role(1, Role::Nunito, Role::Regular, 15.0f, 22.0f);
    return r;
}

const Role& heading_medium()
{
    static constexpr Role r = role(1, Role::Nunito, Role::SemiBold, 16.0f, 24.0f);
    return r;
}

const Role& button()
{
    // Same numbers as heading_medium but a separate object, so either can change alone.
    static constexpr Role r = role(1, Role::Nunito, Role::SemiBold, 16.0f, 24.0f);
    return r;
}

const Role& mono_body()
{
    // The only role here with kind 0 and the SpaceMono family; the others pass kind 1 and Nunito.
    static constexpr Role r = role(0, Role::SpaceMono, Role::Regular, 13.0f, 18.0f);
    return r;
}
} // namespace Typography
} // namespace DesignTokens
