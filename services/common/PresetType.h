#pragma once

namespace Service
{
/** The kind of a preset file: a whole-plug-in preset (".grspreset") or a single curve
    (".tfunc"). Any is used only in filters and queries. Stored values: 0, 1, 2. */
enum class PresetType : int
{
    WholePreset = 0,
    Curve = 1,
    Any = 2
};
} // namespace Service
