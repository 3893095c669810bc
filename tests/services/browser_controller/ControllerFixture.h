#pragma once

#include <gtest/gtest.h>

#include "services/community/CommunityCatalogStore.h"
#include "services/preset_library/CommunityBrowserSource.h"
#include "services/preset_library/PresetBrowserController.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "support/LibraryFoldersFixture.h"
#include "support/MessagePump.h"

#include <map>
#include <memory>

namespace controller_test
{
/** A catalog row as the service describes it. */
inline Service::CommunityPreset onlinePreset(const juce::String& slug, const juce::String& title, int downloads,
                                             const juce::String& type = "preset")
{
    Service::CommunityPreset p;
    p.slug = slug;
    p.title = title;
    p.author = "Ann";
    p.type = type;
    p.downloadCount = downloads;
    p.tags = { "Warm" };
    p.updatedAt = "2024-05-01T10:00:00Z";
    return p;
}

/** A local library in a temporary home (user and factory folders of both kinds, the
    metadata of every file kept by the test), an index over it, one controller of each
    mode, and an online source over a catalog store without a client. */
class ControllerTest : public ::testing::Test, public grs_test::LibraryFoldersFixture
{
protected:
    /** A whole preset as a value tree, so that metadata can be stamped into it. */
    juce::File writePreset(const juce::String& name, Service::BrowserMetadata meta = {}, bool factory = false)
    {
        const auto file = (factory ? factoryPresets : userPresets).getChildFile(name + ".grspreset");
        file.getParentDirectory().createDirectory();
        juce::MemoryOutputStream out;
        juce::ValueTree("GRSPreset").writeToStream(out);
        EXPECT_TRUE(file.replaceWithData(out.getData(), out.getDataSize()));
        if (meta.name.isEmpty())
            meta.name = name;
        metadata[file.getFullPathName()] = meta;
        return file;
    }

    juce::File writeCurve(const juce::String& name, Service::BrowserMetadata meta = {})
    {
        const auto file = userCurves.getChildFile(name + ".tfunc");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithText("curve"));
        if (meta.name.isEmpty())
            meta.name = name;
        metadata[file.getFullPathName()] = meta;
        return file;
    }

    static Service::BrowserMetadata tagged(const juce::String& tags, const juce::String& slug = {})
    {
        Service::BrowserMetadata meta;
        meta.tags = tags;
        meta.remoteSlug = slug;
        return meta;
    }

    /** Records the controller's callbacks in order. */
    void record(Service::PresetBrowserController& c)
    {
        c.onShow = [this] { events.add("show"); };
        c.onHide = [this] { events.add("hide"); };
        c.onLoadingChanged = [this](bool loading) { events.add(loading ? "loading" : "loaded"); };
        c.onError = [this](juce::String text) { events.add("error:" + text); };
        c.onResultsChanged = [this] { events.add("results"); };
        c.onSelectionChanged = [this] { events.add("selection"); };
    }

    static juce::StringArray names(const Service::PresetBrowserController& c)
    {
        juce::StringArray list;
        for (const auto& row : c.results)
            list.add(row.name);
        return list;
    }

    /** Shows the browser and waits for the rows of the rescan that showing starts. */
    void showAndWait(Service::PresetBrowserController& c)
    {
        c.show();
        EXPECT_TRUE(grs_test::pumpUntil([this] { return ! index.isRebuilding(); }));
    }

    /** Lets posted deliveries arrive. */
    static void settle() { grs_test::pumpMessages(50); }

    std::map<juce::String, Service::BrowserMetadata> metadata; // by full path
    Service::PresetLibraryIndex index { &presets, &curves, [this](const juce::File& file) {
                                           const auto found = metadata.find(file.getFullPathName());
                                           return found != metadata.end() ? found->second : Service::BrowserMetadata {};
                                       } };
    Service::CommunityCatalogStore store { nullptr, home.folder().getChildFile("catalog") };
    Service::CommunityBrowserSource source { &store };
    std::unique_ptr<Service::PresetBrowserController> controller = std::make_unique<Service::PresetBrowserController>(
        index, &presets, &curves, Service::PresetBrowserController::Mode::TopLevel);
    juce::StringArray events;
};
} // namespace controller_test
