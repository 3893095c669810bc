#include <gtest/gtest.h>

#include "services/common/XmlFiles.h"

using Service::XmlFiles;

TEST(XmlFiles, ReadsOnlyWhatTheFrameworkParserIsSafeOn)
{
    struct Case
    {
        std::string bytes;
        bool readable;
        const char* rootTag; // when readable and XML
    };
    const Case cases[] = {
        { "<a x=\"1\"><b/></a>", true, "a" },
        { "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- note --><a>\xc3\xa9</a>", true, "a" },
        { "<a>text</a>", true, "a" },
        { "not XML at all", true, nullptr },
        { "<a>\xff</a>", false, nullptr },            // malformed UTF-8
        { "<a t=\"\xe2\x82\"/>", false, nullptr },     // cut inside a character
        { "<g><??>C", false, nullptr },               // found by fuzzing: the parser loops forever
        { "<a><?pi data?>text</a>", false, nullptr },
        { "<a t=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F3B8;\">&#65;</a>", true, "a" },
        { "<s>&<m>&#x;", false, nullptr },            // found by fuzzing: read past the end
        { "<a>&#x</a>", false, nullptr },
        { "<a>&#;</a>", false, nullptr },
        { "<a>&#x123456789;</a>", false, nullptr },
        { "<a>&nbsp;</a>", false, nullptr },          // not one the framework writes
        { "<a>AT&T</a>", false, nullptr },
    };
    const auto file = juce::File::createTempFile("xml");
    for (const auto& c : cases)
    {
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(XmlFiles::readableText(file).has_value(), c.readable) << c.bytes;
        const auto xml = XmlFiles::parse(file);
        if (c.rootTag != nullptr)
        {
            ASSERT_NE(xml, nullptr) << c.bytes;
            EXPECT_TRUE(xml->hasTagName(c.rootTag)) << c.bytes;
        }
        else
        {
            EXPECT_EQ(xml, nullptr) << c.bytes;
        }
    }
    file.deleteFile();
    EXPECT_FALSE(XmlFiles::readableText(file).has_value());
}
