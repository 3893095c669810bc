// The property reader that the lane state and the host state share: every var type a tree
// from outside may hold, read as each kind of value.

#include "dsp/StateTreeReading.h"

#include <gtest/gtest.h>

#include <limits>

namespace st = dsp_core::state_tree;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// One key serves both the writer, holding, and the reads in the tests, so a missing property can
// only come from a tree that never set it.
const juce::Identifier kKey { "value" };

juce::ValueTree holding(const juce::var& value)
{
    juce::ValueTree tree("Tree");
    tree.setProperty(kKey, value, nullptr);
    return tree;
}

// Three raw bytes with no terminator; the size check further down relies on that count.
juce::var block()
{
    const char bytes[] = { 1, 2, 3 };
    return juce::MemoryBlock(bytes, sizeof bytes);
}

juce::var array()
{
    return juce::Array<juce::var> { 1, 2 };
}
} // namespace

TEST(PropertyReading, Numbers)
{
    // The fallbacks 7 and 0.5 equal none of the converted numbers, so a row showing them was
    // refused, not converted. Finite values beyond the int range saturate: 2^40 gives the largest
    // int, -1e300 the smallest. Text goes through a double, so " TRUE " is true as a bool but 0 as
    // a number, not the fallback.
    struct Case
    {
        const char* what;
        juce::var value;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // Fallbacks: 7, 0.5, true.
    const Case cases[] = {
        { "int", 42, 42, 42.0, true },
        { "zero", 0, 0, 0.0, false },
        { "negative double, truncated", -3.7, -3, -3.7, true },
        { "int64 beyond the int range", juce::int64(1) << 40, kIntMax, double(juce::int64(1) << 40), true },
        { "double beyond the int range", -1.0e300, kIntMin, -1.0e300, true },
        { "NaN", kNaN, 7, 0.5, true },
        { "infinity", kInf, 7, 0.5, true },
        { "bool true", true, 1, 1.0, true },
        { "bool false", false, 0, 0.0, false },
        { "numeric text", "12.5", 12, 12.5, true },
        { "text beyond the int range", "99999999999999999999", kIntMax, 1.0e20, true },
        { "text beyond the double range", "1e400", 7, 0.5, true },
        { "true text", " TRUE ", 0, 0.0, true },
        { "false text", "false", 0, 0.0, false },
        { "block", block(), 7, 0.5, true },
        { "array", array(), 7, 0.5, true },
    };
    for (const auto& c : cases)
    {
        const auto tree = holding(c.value);
        EXPECT_EQ(st::readInt(tree, kKey, 7), c.asInt) << c.what;
        EXPECT_DOUBLE_EQ(st::readDouble(tree, kKey, 0.5), c.asDouble) << c.what;
        EXPECT_EQ(st::readBool(tree, kKey, true), c.asBool) << c.what;
    }
}

TEST(PropertyReading, MissingPropertiesGiveTheFallback)
{
    // The fallbacks differ from those of the table above, and bool is tried both ways, so a fixed
    // result inside the reader could not pass.
    const juce::ValueTree tree("Tree");
    EXPECT_EQ(st::readInt(tree, kKey, -5), -5);
    EXPECT_DOUBLE_EQ(st::readDouble(tree, kKey, 2.5), 2.5);
    EXPECT_FALSE(st::readBool(tree, kKey, false));
    EXPECT_TRUE(st::readBool(tree, kKey, true));
    EXPECT_EQ(st::readString(tree, kKey), juce::String());
    EXPECT_EQ(st::readBinary(tree, kKey), nullptr);
}

TEST(PropertyReading, TextAndBlocksOnlyFromTheirOwnTypes)
{
    EXPECT_EQ(st::readString(holding("a name"), kKey), "a name");
    // A number is not turned into text here, unlike in textOf, which gives "12" for the same
    // value.
    EXPECT_EQ(st::readString(holding(12), kKey), juce::String());
    EXPECT_EQ(st::readString(holding(block()), kKey), juce::String());

    // The tree stays in a local because readBinary returns a pointer, which is still used on the
    // lines below.
    const auto withBlock = holding(block());
    const auto* bytes = st::readBinary(withBlock, kKey);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->getSize(), 3u);
    EXPECT_EQ(st::readBinary(holding("text"), kKey), nullptr);
    EXPECT_EQ(st::readBinary(holding(3), kKey), nullptr);
}

TEST(PropertyReading, TextOfAnyValueButANonFiniteNumber)
{
    // Void and non-finite values both give empty text. A bool follows the framework's own
    // conversion, so true reads "1" and not "true".
    const std::pair<juce::var, juce::String> cases[] = {
        { juce::var("a name"), "a name" },
        { juce::var(12), "12" },
        { juce::var(2.5), "2.5" },
        { juce::var(true), "1" },
        { juce::var(), "" },
        { juce::var(std::numeric_limits<double>::quiet_NaN()), "" },
        { juce::var(std::numeric_limits<double>::infinity()), "" },
        { juce::var(-std::numeric_limits<double>::infinity()), "" },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(st::textOf(value), expected) << expected;
}
