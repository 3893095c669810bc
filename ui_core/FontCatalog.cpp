/*
 * Turns font files compiled into the binary into shared typefaces and builds sized fonts from
 * them. Each accessor holds its typeface in a function-local static, which C++ initialises once
 * even when threads race for it; ui and mono pick a typeface and pass it to fontOf.
 */
#include "ui_core/FontCatalog.h"

#include <BinaryData.h>

namespace ui_core
{
namespace
{
juce::Typeface::Ptr embedded(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// Kept out of the class because only ui() hands this face out.
juce::Typeface::Ptr interSemiBold()
{
    static const juce::Typeface::Ptr typeface = embedded(BinaryData::InterSemiBold_ttf,
                                                         BinaryData::InterSemiBold_ttfSize);
    return typeface;
}
} // namespace

// Pastes Size onto the resource name: InterRegular_ttf also reads InterRegular_ttfSize. A new face
// needs its accessor declared in FontCatalog too.
#define GRS_EMBEDDED_TYPEFACE(accessor, resource)                                                               \
    juce::Typeface::Ptr FontCatalog::accessor()                                                                 \
    {                                                                                                           \
        static const juce::Typeface::Ptr typeface = embedded(BinaryData::resource, BinaryData::resource##Size); \
        return typeface;                                                                                        \
    }

GRS_EMBEDDED_TYPEFACE(interRegular, InterRegular_ttf)
GRS_EMBEDDED_TYPEFACE(interMedium, InterMedium_ttf)
GRS_EMBEDDED_TYPEFACE(nunitoRegular, NunitoRegular_ttf)
GRS_EMBEDDED_TYPEFACE(nunitoMedium, NunitoMedium_ttf)
GRS_EMBEDDED_TYPEFACE(nunitoSemiBold, NunitoSemiBold_ttf)
GRS_EMBEDDED_TYPEFACE(nunitoBold, NunitoBold_ttf)
GRS_EMBEDDED_TYPEFACE(monoRegular, SpaceMonoRegular_ttf)
GRS_EMBEDDED_TYPEFACE(monoBold, SpaceMonoBold_ttf)

#undef GRS_EMBEDDED_TYPEFACE

juce::Font FontCatalog::fontOf(const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    // Kerning is a share of the height: 0.05 at height 20 adds 1 px per character.
    return juce::Font(typeface).withHeight(height).withExtraKerningFactor(kerning);
}

juce::Font FontCatalog::ui(FontWeight weight, float size)
{
    return fontOf(weight == FontWeight::SemiBold ? interSemiBold() : interMedium(), size);
}

// The weight is not read; for bold, pass monoBold() to fontOf.
juce::Font FontCatalog::mono(FontWeight, float size)
{
    return fontOf(monoRegular(), size);
}
} // namespace ui_core
