/*
 * Exercises the per-user overrides for factory files, which are kept as entries in one XML file.
 * The service is called through static functions that find the file through the current home, so
 * each test gets its own temporary home and needs no service object. Tests either write overrides
 * through the service and inspect the XML, or plant XML by hand and read it back through the
 * service. Between them they cover the key format, the order of entries and attributes, unusable
 * files and a write that fails.
 */
#include <gtest/gtest.h>

#include "services/preset_library/FactoryOverrideService.h"
#include "support/TempHome.h"

#include "support/ScopedFileSizeLimit.h"

using Service::FactoryOverrideService;
using Override = Service::FactoryOverrideService::Override;

namespace
{
class FactoryOverrides : public ::testing::Test
{
protected:
    grs_test::TempHome home;

    juce::File overridesFile() const { return home.folder().getChildFile(".config/Korvel/factory-overrides.xml"); }

    // Bypasses the service, so a test can plant malformed text or a layout that the service would
    // not write itself.
    void writeOverrides(const juce::String& text) const
    {
        overridesFile().getParentDirectory().createDirectory();
        overridesFile().replaceWithText(text);
    }

    // Null when the file is missing or does not parse, so check the pointer before using it. Each
    // call reads the disk again.
    std::unique_ptr<juce::XmlElement> storedXml() const { return juce::parseXML(overridesFile()); }
};

// With hidden false and no texts this is the empty override, which setOverride() treats as a
// request to remove the entry.
Override makeOverride(bool hidden, juce::String name = {}, juce::String description = {}, juce::String tags = {})
{
    Override o;
    o.hidden = hidden;
    o.name = std::move(name);
    o.description = std::move(description);
    o.tags = std::move(tags);
    return o;
}

// Keeps the order in which the attributes are stored, so a comparison checks their order as well
// as their presence.
juce::StringArray attributeNames(const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add(element.getAttributeName(i));
    return names;
}
} // namespace

TEST(FactoryOverrideKey, NamesTheFileRelativeToTheFactoryFolder)
{
    const juce::File curves("/opt/Korvel/Transfer Functions");
    const juce::File presets("/opt/Korvel/Grisan Vazododavi");
    struct Case
    {
        juce::File file;
        juce::File folder;
        juce::String folderName;
        juce::String expected;
    };
    // The key is the folder name followed by the path below the folder, so "Bass/" is kept in the
    // second row. The last two files lie outside the factory folder, one of them in a sibling
    // folder, and get an empty key. The files need not exist, since the paths alone decide.
    const Case cases[] = {
        { curves.getChildFile("Warm.tfunc"), curves, "Transfer Functions", "Transfer Functions/Warm.tfunc" },
        { presets.getChildFile("Bass/Heavy.grspreset"), presets, "Grisan Vazododavi",
          "Grisan Vazododavi/Bass/Heavy.grspreset" },
        { juce::File("/home/u/Warm.tfunc"), curves, "Transfer Functions", "" },
        { juce::File("/opt/Korvel/Other/Warm.tfunc"), curves, "Transfer Functions", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FactoryOverrideService::computeKey(c.file, c.folder, c.folderName), c.expected)
            << c.file.getFullPathName();
}

TEST_F(FactoryOverrides, MissingOrUnusableFilesReadAsAnEmptyTree)
{
    // The null entry stands for no file and has to come first, because the later entries leave a
    // file behind. The last text is well-formed and hides "a", but under the wrong root, so
    // isHidden("a") must still be false.
    const char* contents[] = { nullptr, "<FactoryOverrides", "not xml at all",
                               "<Other><Entry key=\"a\" hidden=\"1\"/></Other>" };
    for (const char* text : contents)
    {
        if (text != nullptr)
            writeOverrides(text);
        const auto tree = FactoryOverrideService::loadTree();
        EXPECT_TRUE(tree.hasType("FactoryOverrides")) << (text ? text : "no file");
        EXPECT_EQ(tree.getNumChildren(), 0);
        EXPECT_FALSE(FactoryOverrideService::isHidden("a"));
    }
}

TEST_F(FactoryOverrides, StoresOverridesAsXmlEntriesInWriteOrder)
{
    // Two separate calls, so the second must load the first entry and write it back along with its
    // own.
    FactoryOverrideService::setOverride("GV/a.grspreset", makeOverride(true, "Alpha", "First", "Bass, Soft"));
    FactoryOverrideService::setOverride("GV/b.grspreset", makeOverride(false, "Beta"));

    const auto text = overridesFile().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE(overridesFile().getSiblingFile("factory-overrides.xml.tmp").exists());

    const auto xml = storedXml();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "FactoryOverrides");
    EXPECT_EQ(xml->getNumAttributes(), 0); // no version
    ASSERT_EQ(xml->getNumChildElements(), 2);

    const auto* first = xml->getChildElement(0);
    EXPECT_EQ(first->getTagName(), "Entry");
    EXPECT_EQ(attributeNames(*first), juce::StringArray({ "key", "hidden", "name", "description", "tags" }));
    EXPECT_EQ(first->getStringAttribute("hidden"), "1");
    EXPECT_EQ(first->getStringAttribute("tags"), "Bass, Soft");

    const auto* second = xml->getChildElement(1);
    // A false flag and empty texts are left out altogether, not written as "0" or as empty
    // attributes.
    EXPECT_EQ(attributeNames(*second), juce::StringArray({ "key", "name" }));

    const auto alpha = FactoryOverrideService::getOverride("GV/a.grspreset");
    EXPECT_TRUE(alpha.hidden);
    EXPECT_EQ(alpha.name, "Alpha");
    EXPECT_EQ(alpha.description, "First");
    EXPECT_EQ(alpha.tags, "Bass, Soft");
    EXPECT_TRUE(FactoryOverrideService::isHidden("GV/a.grspreset"));

    // A name alone does not hide.
    EXPECT_FALSE(FactoryOverrideService::isHidden("GV/b.grspreset"));
    EXPECT_EQ(FactoryOverrideService::getOverride("GV/b.grspreset").name, "Beta");
}

TEST_F(FactoryOverrides, UpdatesRemoveClearedTextsAndKeepAttributeOrder)
{
    // The first call stores key, name and tags. The second drops the name, leaves tags in place
    // and appends hidden and description, which gives key, tags, hidden, description.
    FactoryOverrideService::setOverride("k", makeOverride(false, "Name", {}, "t1"));
    FactoryOverrideService::setOverride("k", makeOverride(true, {}, "Desc", "t1"));

    const auto xml = storedXml();
    ASSERT_NE(xml, nullptr);
    ASSERT_EQ(xml->getNumChildElements(), 1);
    // The existing entry keeps its order; new attributes go last; the cleared name goes.
    EXPECT_EQ(attributeNames(*xml->getChildElement(0)), juce::StringArray({ "key", "tags", "hidden", "description" }));

    const auto stored = FactoryOverrideService::getOverride("k");
    EXPECT_TRUE(stored.hidden);
    EXPECT_TRUE(stored.name.isEmpty());
    EXPECT_EQ(stored.description, "Desc");

    // Not hidden any more: "hidden" is removed, the texts stay.
    FactoryOverrideService::setOverride("k", makeOverride(false, {}, "Desc"));
    // The entry itself survives because the description is still set; with no text left it would
    // be removed.
    EXPECT_FALSE(storedXml()->getChildElement(0)->hasAttribute("hidden"));
    EXPECT_FALSE(FactoryOverrideService::isHidden("k"));
}

TEST_F(FactoryOverrides, AnEmptyOverrideRemovesTheEntryAndStillRewritesTheFile)
{
    // Written by hand without a declaration, so a rewrite shows.
    writeOverrides("<FactoryOverrides><Entry key=\"a\" name=\"A\"/><Entry key=\"b\" hidden=\"1\"/></FactoryOverrides>");

    FactoryOverrideService::setOverride("a", makeOverride(false));
    // Only "a" was cleared, so "b" must come through the rewrite untouched.
    auto xml = storedXml();
    ASSERT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("key"), "b");
    EXPECT_TRUE(overridesFile().loadFileAsString().startsWith("<?xml"));

    // A key without an entry: the file is rewritten unchanged.
    writeOverrides("<FactoryOverrides><Entry key=\"b\" hidden=\"1\"/></FactoryOverrides>");
    FactoryOverrideService::setOverride("zzz", makeOverride(false));
    xml = storedXml();
    EXPECT_TRUE(overridesFile().loadFileAsString().startsWith("<?xml"));
    ASSERT_EQ(xml->getNumChildElements(), 1);
    EXPECT_TRUE(FactoryOverrideService::isHidden("b"));
}

TEST_F(FactoryOverrides, FindsAnEntryOfAnyTypeByExactKey)
{
    // The lookup goes by the key attribute, not by the tag name, and is case-sensitive: "x" finds
    // the Other element and "X" the Entry.
    writeOverrides("<FactoryOverrides><Other key=\"x\" hidden=\"1\" name=\"Odd\"/><Entry key=\"X\" name=\"Upper\"/>"
                   "</FactoryOverrides>");
    EXPECT_TRUE(FactoryOverrideService::isHidden("x"));
    EXPECT_EQ(FactoryOverrideService::getOverride("x").name, "Odd");
    EXPECT_EQ(FactoryOverrideService::getOverride("X").name, "Upper");
    // A key without an entry gives an invalid tree, which callers can test with isValid().
    EXPECT_FALSE(FactoryOverrideService::findEntry(FactoryOverrideService::loadTree(), "nope").isValid());
}

TEST_F(FactoryOverrides, AnEmptyKeyReadsDefaultsAndWritesNothing)
{
    // The override has content, so it is the empty key that stops the write; not even an empty
    // file appears.
    FactoryOverrideService::setOverride("", makeOverride(true, "A"));
    EXPECT_FALSE(overridesFile().exists());
    const auto o = FactoryOverrideService::getOverride("");
    EXPECT_FALSE(o.hidden);
    EXPECT_TRUE(o.name.isEmpty() && o.description.isEmpty() && o.tags.isEmpty());
    EXPECT_FALSE(FactoryOverrideService::isHidden(""));
}

TEST_F(FactoryOverrides, AMalformedFileIsReplacedByOneHoldingTheNewEntry)
{
    writeOverrides("<FactoryOverrides><Entry key=");
    // Loading the broken text gives an empty tree, so the new entry is added to nothing and the
    // old text is lost when the file is written.
    FactoryOverrideService::setOverride("n", makeOverride(false, "New"));
    const auto xml = storedXml();
    ASSERT_NE(xml, nullptr);
    ASSERT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("name"), "New");
}

TEST_F(FactoryOverrides, AFailedWriteLeavesTheOldFileWhole)
{
    FactoryOverrideService::setOverride("kept", makeOverride(true, "Kept"));
    const auto before = overridesFile().loadFileAsString();

    {
        // The limit leaves room for the old text plus 20 bytes, while the new entry needs more
        // than 4000, so the write breaks off part-way. The length counts characters, which equals
        // bytes here because the text is plain ASCII.
        const grs_test::ScopedFileSizeLimit limit(static_cast<rlim_t>(before.length() + 20));
        FactoryOverrideService::setOverride("long", makeOverride(false, juce::String::repeatedString("x", 4000)));
    }

    EXPECT_EQ(overridesFile().loadFileAsString(), before);
    EXPECT_FALSE(overridesFile().getSiblingFile("factory-overrides.xml.tmp").exists());
    // The failed override is not kept in memory either: a later read gives the defaults, in line
    // with the file.
    EXPECT_TRUE(FactoryOverrideService::getOverride("long").name.isEmpty());
}
