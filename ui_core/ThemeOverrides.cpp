/*
 * Builds the single theme on first use, then returns it.
 */
#include "ui_core/ThemeOverrides.h"

ThemeOverrides& ThemeOverrides::instance() noexcept
{
    static ThemeOverrides theme;
    return theme;
}
