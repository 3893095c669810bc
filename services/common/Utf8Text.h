#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Service
{
/** Text from outside bytes (files, value trees, replies of the network) said to be UTF-8.

    The framework's strings trust their bytes: a string made from damaged UTF-8 (a lead
    byte without its continuation bytes) is stepped through past its end by every later
    use. This reads the bytes strictly instead: the text ends at the first NUL byte (as a
    framework string does), and each byte that does not start a well-formed sequence
    (overlong forms, surrogates and code points above U+10FFFF included) becomes U+FFFD.
    Well-formed text comes back unchanged. */
struct Utf8Text
{
    static juce::String fromBytes(const void* data, std::size_t numBytes);

    /** Whether every byte belongs to a well-formed sequence (a NUL byte ends the text). */
    static bool isWellFormed(const void* data, std::size_t numBytes);

    /** The bytes after a UTF-8 byte-order mark at their start; all of them when none is there. */
    struct Span
    {
        const char* data;
        std::size_t size;
    };
    static Span afterByteOrderMark(const void* data, std::size_t numBytes);
};
} // namespace Service
