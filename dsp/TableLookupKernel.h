#pragma once

namespace dsp_core
{
class AudioEngine;
struct LUTBuffer;

// Plain waveshaping of one channel through one table, several samples at a time: each
// sample's result is the one AudioEngine::evaluateLUT gives, bit for bit (the same
// operations in the same order, lane by lane). Inputs outside the table's inner range or
// inside the soft-clip knee go through evaluateLUT itself. Four lanes where the processor
// has AVX2 (chosen once, when the library loads), two otherwise.
void shapeThroughTable(const AudioEngine& engine, const LUTBuffer& table, double* samples, int numSamples) noexcept;

// The two variants behind shapeThroughTable (for tests). The four-lane one may only run
// where fourLaneLookupAvailable() is true.
void shapeThroughTableTwoLanes(const AudioEngine& engine, const LUTBuffer& table, double* samples,
                               int numSamples) noexcept;
void shapeThroughTableFourLanes(const AudioEngine& engine, const LUTBuffer& table, double* samples,
                                int numSamples) noexcept;
bool fourLaneLookupAvailable() noexcept;
} // namespace dsp_core
