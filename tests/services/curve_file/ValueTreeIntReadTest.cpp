/*
 * Checks that reading an int out of a loosely typed tree value gives either the exact whole number
 * or nothing, without wrapping, truncating or clamping. One table of values drives the direct
 * read, and a small tree then covers the property variant with its fallback.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "services/common/ValueTreeStreamReader.h"

using Service::ValueTreeStreamReader;

TEST(ValueTreeIntRead, TakesOnlyWholeNumbersInRange)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case
    {
        const char* what;
        juce::var value;
        int minimum, maximum;
        // nullopt means the value must be refused, which stays distinct from a valid 0.
        std::optional<int> expected;
    };
    // The large values are chosen to catch silent wrapping: 4294967300 is 2^32 + 4, so cutting it
    // to 32 bits would give a believable 4. 2147483648.0 is one past the int maximum, and kMin
    // itself must still pass.
    const Case cases[] = {
        { "int", 7, 0, 10, 7 },
        { "int below", -1, 0, 10, std::nullopt },
        { "int above", 11, 0, 10, std::nullopt },
        { "int64 in range", (juce::int64) 5, 0, 10, 5 },
        { "int64 beyond int", (juce::int64) 4294967300LL, kMin, kMax, std::nullopt },
        { "bool", true, 0, 10, 1 },
        { "whole double", 3.0, 0, 10, 3 },
        { "fraction", 3.5, 0, 10, std::nullopt },
        { "huge double", 1e300, kMin, kMax, std::nullopt },
        { "double just past int", 2147483648.0, kMin, kMax, std::nullopt },
        { "int's extremes", (double) kMin, kMin, kMax, kMin },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), kMin, kMax, std::nullopt },
        { "infinity", std::numeric_limits<double>::infinity(), kMin, kMax, std::nullopt },
        { "text", "4", 0, 10, 4 },
        { "text with sign and spaces", " -4 ", -10, 10, -4 },
        { "text that wraps to 4", "4294967300", kMin, kMax, std::nullopt },
        { "text of many digits", "99999999999999999999999", kMin, kMax, std::nullopt },
        { "text with a fraction", "4.9", kMin, kMax, std::nullopt },
        { "text with letters", "4x", kMin, kMax, std::nullopt },
        { "empty text", "", kMin, kMax, std::nullopt },
        { "void", juce::var(), kMin, kMax, std::nullopt },
        { "array", juce::Array<juce::var> { 1 }, kMin, kMax, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueTreeStreamReader::readInt(c.value, c.minimum, c.maximum), c.expected) << c.what;

    juce::ValueTree tree("T");
    tree.setProperty("n", 1e300, nullptr);
    // The fallback 9 lies outside the range 0 to 1 and is still returned, so the limits apply to
    // stored values only.
    EXPECT_EQ(ValueTreeStreamReader::readIntProperty(tree, "missing", 9, 0, 1), 9); // the fallback stands
    // The property exists but holds an unusable number, so the result is nullopt and not the
    // fallback. Callers can thus tell a missing property from a bad one.
    EXPECT_EQ(ValueTreeStreamReader::readIntProperty(tree, "n", 9, kMin, kMax), std::nullopt);
}
