#pragma once

#include <cstdint>

namespace transfer_function_editor
{
// Geometry of a lane's curve table, as the paint handler maps plot positions onto it.
struct CurveConfig
{
    std::int32_t tableSize = 16384;
    double xMin = -1.0;
    double xMax = 1.0;
};
} // namespace transfer_function_editor
