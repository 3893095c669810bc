#pragma once

// The chevrons of the step buttons (the preset bar, the curve tools): a 12 x 6 outline pointing
// up or down.
namespace ui_core::chevron_icons
{
inline constexpr const char*
    kUp = R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="6" viewBox="5.5 8.5 13 7" fill="none" )"
          R"(stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round">)"
          R"(<path d="M6 15 L12 9 L18 15"/></svg>)";
inline constexpr const char*
    kDown = R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="6" viewBox="5.5 8.5 13 7" fill="none" )"
            R"(stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round">)"
            R"(<path d="M6 9 L12 15 L18 9"/></svg>)";
} // namespace ui_core::chevron_icons
