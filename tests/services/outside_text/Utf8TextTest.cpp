/*
 * Runs a UTF-8 decoder that takes raw bytes with a length and returns a juce::String. Well-formed
 * input has to match what JUCE's own reader gives, while bad bytes turn into U+FFFD and the text
 * around them survives. The well-formedness check runs on the same bytes, so both functions are
 * held to one idea of validity.
 */
#include <gtest/gtest.h>

#include "services/common/Utf8Text.h"

using Service::Utf8Text;

namespace
{
juce::String decoded(const std::string& bytes)
{
    return Utf8Text::fromBytes(bytes.data(), bytes.size());
}

const juce::String kReplacement = juce::String::charToString(0xfffd);
} // namespace

TEST(Utf8Text, WellFormedTextComesBackUnchanged)
{
    // The last two samples sit on range edges: U+FFFF ends the three-byte forms and U+10FFFF ends
    // Unicode.
    for (const std::string text : { "", "plain", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x8e\xb8 riff",
                                    "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf" })
    {
        EXPECT_TRUE(Utf8Text::isWellFormed(text.data(), text.size())) << text;
        EXPECT_EQ(decoded(text), juce::String::fromUTF8(text.data(), (int) text.size())) << text;
    }
}

TEST(Utf8Text, EachByteOfAMalformedSequenceBecomesOneReplacement)
{
    struct Case
    {
        std::string bytes;
        juce::String expected;
    };
    const auto r = kReplacement;
    // The first literal is split because a hex escape swallows following hex digits, so the "b"
    // would join "\xff".
    const Case cases[] = {
        { "a\xff" "b", "a" + r + "b" },                      // never a lead byte
        { "\xc3", r },                                        // cut after the lead byte
        { "x\xe2\x82", "x" + r + r },                         // cut inside a three-byte form
        { "\xc0\xaf", r + r },                                // overlong "/"
        { "\xe0\x80\xaf", r + r + r },                        // overlong, three bytes
        { "\xed\xa0\x80", r + r + r },                        // a surrogate
        { "\xf4\x90\x80\x80", r + r + r + r },                // beyond U+10FFFF
        { "\xf8\x88\x80\x80\x80", r + r + r + r + r },        // five-byte form
        { "\x80\x80ok", r + r + "ok" },                       // continuation bytes alone
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Utf8Text::isWellFormed(c.bytes.data(), c.bytes.size()));
        const auto text = decoded(c.bytes);
        EXPECT_EQ(text, c.expected);
        // The result is itself well formed: stepping through it stays inside it.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    }
}

TEST(Utf8Text, TheTextEndsAtTheFirstNulByte)
{
    // The explicit length 6 keeps the bytes after the NUL, including an invalid 0xff that must not
    // count.
    const std::string bytes("ab\0\xff" "cd", 6);
    EXPECT_EQ(decoded(bytes), "ab");
    EXPECT_TRUE(Utf8Text::isWellFormed(bytes.data(), bytes.size()));
}
