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
    ThemeScope() : theme(ThemeOverrides::instance()), saved(theme) {}

    ~ThemeScope()
    {
        static_cast<ThemeValues&>(theme) = saved;
        bump();
    }

    ThemeOverrides& operator*() { return theme; }
    ThemeOverrides* operator->() { return &theme; }

    void bump() { theme.version.fetch_add(1); }

private:
    ThemeOverrides& theme;
    ThemeValues saved;
};
} // namespace grs_test
