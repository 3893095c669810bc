// The device name a sign-in sends: the product and the machine's host name.
#include "services/community/ClientName.h"

#include <gtest/gtest.h>

namespace
{
TEST(ClientName, IsTheProductAndTheHostNameCutTo120Characters)
{
    const juce::String product = "Grisan Vazododavi";
    const juce::String separator = juce::CharPointer_UTF8(" \xc2\xb7 ");
    const auto longHost = juce::String::repeatedString("h", 200);
    struct Case
    {
        juce::String host;
        juce::String expected;
    };
    const Case cases[] = {
        { "studio-pc", product + separator + "studio-pc" },
        { "", product },
        { longHost, (product + separator + longHost).substring(0, 120) },
    };
    for (const auto& c : cases)
    {
        const auto name = Service::buildClientName(product, c.host, 120);
        EXPECT_EQ(name, c.expected) << c.host;
        EXPECT_LE(name.length(), 120);
    }
    // The cut keeps the product and the separator whole: 120 characters in all.
    const auto cut = Service::buildClientName(product, longHost, 120);
    EXPECT_EQ(cut.length(), 120);
    EXPECT_TRUE(cut.startsWith(product + separator + "hhh"));
}
} // namespace
