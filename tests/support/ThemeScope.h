#pragma once

// For tests of screen code that recolour the theme: writes ThemeOverrides as the editor
// window does (values, then an atomic version step) and puts the starting values back,
// with another version step, when it goes.

#include "ui_core/ThemeOverrides.h"

namespace grs_test
{
class ThemeScope
{
public:
    ThemeScope()
        : theme(ThemeOverrides::instance()), saved { theme.primaryHue,
                                                     theme.secondaryHue,
                                                     theme.primarySaturationScale,
                                                     theme.secondarySaturationScale,
                                                     theme.glowEnabled,
                                                     theme.glowIntensity }
    {
    }

    ~ThemeScope()
    {
        theme.primaryHue = saved.primaryHue;
        theme.secondaryHue = saved.secondaryHue;
        theme.primarySaturationScale = saved.primarySaturationScale;
        theme.secondarySaturationScale = saved.secondarySaturationScale;
        theme.glowEnabled = saved.glowEnabled;
        theme.glowIntensity = saved.glowIntensity;
        bump();
    }

    ThemeOverrides& operator*() { return theme; }
    ThemeOverrides* operator->() { return &theme; }

    void bump() { theme.version.fetch_add(1); }

private:
    struct Values
    {
        float primaryHue, secondaryHue, primarySaturationScale, secondarySaturationScale;
        bool glowEnabled;
        float glowIntensity;
    };

    ThemeOverrides& theme;
    Values saved;
};
} // namespace grs_test
