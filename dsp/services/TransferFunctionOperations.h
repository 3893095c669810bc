#pragma once

#include <optional>
#include <vector>

namespace dsp_core::Services
{
// Stateless operations on curve tables sampling x in [-1, 1].
class TransferFunctionOperations
{
public:
    // Scales the table to peak magnitude 1; unchanged when empty or the peak is below 1e-10.
    static void normalize(std::vector<double>& table);

    // Moving average over 2r + 1 samples (r limited to (n - 1) / 2), the ends extended
    // linearly with a slope limited to ±0.1 per sample; results clamped to [-1, 1].
    // A negative radius acts as 0.
    static void applyBoxFilter(std::vector<double>& table, int radius);

    // Shifts the curve horizontally so that the value found at x = from lands at x = to
    // (both clamped to [-0.95, 0.95]); -1 and 1 stay in place.
    static void remapWithPivot(std::vector<double>& table, double from, double to);

    // The x position of a zero crossing between samples index and index + 1 of a table of
    // size samples, or none (also for index < 0, index + 1 >= size, or an index outside the table).
    static std::optional<double> crossingInSegment(const std::vector<double>& table, int index, int size);
};
} // namespace dsp_core::Services
