#pragma once

#include <juce_core/juce_core.h>

namespace grs_test
{
/** Damages a copy of a seed the ways files get damaged: flipped bits, overwritten,
    inserted and removed runs, cuts, and bytes that read as large counts. Deterministic
    for a seeded juce::Random. */
inline juce::MemoryBlock damageBytes(const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock bytes(seed);
    const int edits = 1 + random.nextInt(8);
    for (int e = 0; e < edits && bytes.getSize() > 0; ++e)
    {
        auto* data = static_cast<unsigned char*>(bytes.getData());
        const auto at = static_cast<size_t>(random.nextInt(static_cast<int>(bytes.getSize())));
        switch (random.nextInt(6))
        {
            case 0: data[at] ^= static_cast<unsigned char>(1 << random.nextInt(8)); break;
            case 1: data[at] = static_cast<unsigned char>(random.nextInt(256)); break;
            case 2: bytes.setSize(at + 1); break;
            case 3:
            {
                const unsigned char big[] = { 0x04, 0xff, 0xff, 0xff, 0x7f };
                bytes.insert(big, sizeof(big), at);
                break;
            }
            case 4: bytes.removeSection(at, static_cast<size_t>(random.nextInt(16))); break;
            default:
            {
                unsigned char run[8];
                random.fillBitsRandomly(run, sizeof(run));
                bytes.insert(run, sizeof(run), at);
                break;
            }
        }
    }
    return bytes;
}
} // namespace grs_test
