/*
 * Picks the embedded typeface for a role's family and weight, then builds the font and line
 * metrics from it with one scale factor. A Nunito role of size 14 comes out at 14 x 1.07 = 14.98,
 * and its line height grows alike; tracking is passed on unscaled.
 */
#include "ui_core/Typography.h"

#include "ui_core/FontCatalog.h"

namespace ui_core::typography
{
TextStyle make(const DesignTokens::Typography::Role& role)
{
    using Role = DesignTokens::Typography::Role;

    juce::Typeface::Ptr typeface;
    float factor = 1.0f;

    if (role.family == Role::Nunito)
    {
        factor = 1.07f;
        switch (role.weight)
        {
            case Role::Bold: typeface = FontCatalog::nunitoBold(); break;
            case Role::Medium: typeface = FontCatalog::nunitoMedium(); break;
            case Role::Regular: typeface = FontCatalog::nunitoRegular(); break;
            case Role::SemiBold: typeface = FontCatalog::nunitoSemiBold(); break;
            default: typeface = FontCatalog::interRegular(); break;
        }
    }
    else if (role.family == Role::SpaceMono)
    {
        // Bold is tested first, so the comparison by numeric order sees just the other weights.
        if (role.weight == Role::Bold)
            typeface = FontCatalog::monoBold();
        else if (role.weight <= Role::SemiBold)
            typeface = FontCatalog::monoRegular();
        else
            typeface = FontCatalog::interRegular();
    }
    else
    {
        typeface = FontCatalog::interRegular();
    }

    return { FontCatalog::fontOf(typeface, role.size * factor, role.tracking), role.lineHeight * factor, role.tracking,
             role.flag };
}
} // namespace ui_core::typography
