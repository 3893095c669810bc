#pragma once

#include <cstdint>
#include <vector>

namespace dsp_core::Services
{
// Measures how odd-symmetric (y(-x) = -y(x)) a table is.
class SymmetryAnalyzer
{
public:
    struct Config
    {
        double strongThreshold = 0.99;  // score for "odd-symmetric"
        double weakThreshold = 0.9;     // score for "nearly odd-symmetric"
        std::int32_t sampleCount = 128; // sample pairs compared; at least 2
    };

    struct SymmetryResult
    {
        double score = 0.0;              // 0..1, 1 perfectly odd-symmetric
        std::int32_t classification = 2; // 0 odd, 1 nearly odd, 2 not odd (or not analysed)
    };

    static SymmetryResult analyzeOddSymmetry(const std::vector<double>& table, const Config& config);
};
using SymmetryResult = SymmetryAnalyzer::SymmetryResult;
} // namespace dsp_core::Services
