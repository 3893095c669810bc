/*
 * Checks and repairs UTF-8 through one shared step: sequenceLength measures the sequence at a
 * position and gives 0 for a bad one. isWellFormed stops at the first 0, while fromBytes puts in
 * U+FFFD and goes on. Both first cut the text at its first NUL; afterByteOrderMark only moves the
 * start.
 */
#include "services/common/Utf8Text.h"

#include <cstring>
#include <string>

namespace Service
{
namespace
{
bool isContinuation(unsigned char c) noexcept
{
    return (c & 0xc0) == 0x80;
}

// The length of the well-formed sequence at p (at most `available` bytes), 0 when none.
std::size_t sequenceLength(const unsigned char* p, std::size_t available) noexcept
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    // 0xc0 and 0xc1 could only begin overlong forms, and 0x80 to 0xbf are continuation bytes, so
    // these leads end at the final return 0.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong below
        else if (lead == 0xed)
            high = 0x9f; // surrogates above
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // overlong below
        else if (lead == 0xf4)
            high = 0x8f; // beyond U+10FFFF above
    }
    else
        return 0;

    // The length test comes first so that p[1] is not read past the end: a final 0xe2 gives 0. The
    // range test already proves the second byte a continuation, so the loop starts at the third.
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (! isContinuation(p[i]))
            return 0;
    return length;
}

std::size_t lengthBeforeNul(const unsigned char* bytes, std::size_t numBytes) noexcept
{
    const auto* nul = static_cast<const unsigned char*>(std::memchr(bytes, 0, numBytes));
    return nul != nullptr ? static_cast<std::size_t>(nul - bytes) : numBytes;
}
} // namespace

bool Utf8Text::isWellFormed(const void* data, std::size_t numBytes)
{
    if (data == nullptr)
        return true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    numBytes = lengthBeforeNul(bytes, numBytes);
    for (std::size_t i = 0; i < numBytes;)
    {
        const auto length = sequenceLength(bytes + i, numBytes - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

Utf8Text::Span Utf8Text::afterByteOrderMark(const void* data, std::size_t numBytes)
{
    const auto* bytes = static_cast<const char*>(data);
    if (numBytes >= 3 && std::memcmp(bytes, "\xef\xbb\xbf", 3) == 0)
        return { bytes + 3, numBytes - 3 };
    return { bytes, numBytes };
}

juce::String Utf8Text::fromBytes(const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    numBytes = lengthBeforeNul(bytes, numBytes);

    std::string text;
    text.reserve(numBytes);
    for (std::size_t i = 0; i < numBytes;)
    {
        if (const auto length = sequenceLength(bytes + i, numBytes - i); length > 0)
        {
            text.append(reinterpret_cast<const char*>(bytes + i), length);
            i += length;
        }
        else
        {
            text.append("\xef\xbf\xbd"); // U+FFFD
            // Skipping one byte, not the length the lead promised, keeps a good character after
            // the damage: e2 82 41 becomes two U+FFFD and "A".
            ++i;
        }
    }
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace Service
