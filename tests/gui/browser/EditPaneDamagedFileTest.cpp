// The edit pane writes metadata only into a preset's or a curve's tree: a damaged file,
// even one whose bytes happen to read as some other value tree, is reported and left alone.
#include "../fixtures/BrowserFixture.h"

#include "gui/PresetBrowserEditPane.h"

namespace
{
class EditPaneDamagedFileTest : public gui_test::BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        window.add(pane, { 0, 0, 600, 300 });
        pane.onSaved = [this] { ++saves; };
    }

    grs_test::TestWindow window { 640, 360 };
    Gui::PresetBrowserEditPane pane { *controller };
    int saves = 0;
};

TEST_F(EditPaneDamagedFileTest, AFileThatHoldsNoPresetIsReportedAndLeftAsItWas)
{
    const auto bytesOf = [](const juce::ValueTree& tree) {
        juce::MemoryOutputStream out;
        tree.writeToStream(out);
        return out.getMemoryBlock();
    };
    juce::ValueTree other("FactoryOverrides");
    other.setProperty("formatVersion", 1, nullptr);
    // Text followed by a few zero bytes reads as a tree named after the text.
    const char text[] = "overwritten by a text editor\0\0\0";
    struct Case
    {
        const char* what;
        const char* extension;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "text in a preset", "grspreset", juce::MemoryBlock(text, sizeof(text)) },
        { "text in a curve", "tfunc", juce::MemoryBlock(text, sizeof(text)) },
        { "another tree in a preset", "grspreset", bytesOf(other) },
        { "another tree in a curve", "tfunc", bytesOf(juce::ValueTree("Settings")) },
    };
    for (const auto& c : cases)
    {
        // Listed while it was sound, damaged afterwards.
        const auto file = c.extension == juce::String("tfunc") ? writeCurve({ "Damaged", "Ann", "Fuzz" })
                                                                : writePreset({ "Damaged", "Ann", "Fuzz" });
        showLocal();
        controller->selectByFile(file);
        ASSERT_GE(controller->selectedIndex, 0) << c.what;
        pane.loadItem(controller->results[(size_t) controller->selectedIndex]);
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize())) << c.what;
        pane.clearStatusMessage();

        window.click(pane.getSaveButton());
        EXPECT_EQ(saves, 0) << c.what;
        EXPECT_EQ(pane.getStatusMessage(), Gui::PresetBrowserEditPane::kSaveFailed) << c.what;
        juce::MemoryBlock now;
        ASSERT_TRUE(file.loadFileAsData(now));
        EXPECT_EQ(now, c.bytes) << c.what;
        EXPECT_FALSE(file.getSiblingFile(file.getFileName() + ".tmp").exists()) << c.what;
        ASSERT_TRUE(file.deleteFile());
    }
}
} // namespace
