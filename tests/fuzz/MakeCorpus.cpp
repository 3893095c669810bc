// Writes the seed corpus of every fuzz target from what the plug-in itself writes: saved
// states, presets and curves of a real processor, the catalog store's files, settings files
// written by their services, and replies shaped as the service's (those of the loopback fake
// service). Run once after a format changes: fuzz_make_corpus <tests/fuzz/corpus>; then
// minimise with scripts/fuzz.sh --minimise.
#include "FuzzSupport.h"

#include "plugin/PluginAudioProcessor.h"
#include "plugin/host_state/HostStateFixtures.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/common/ValueTreeStreamReader.h"
#include "services/community/CommunityCatalogStore.h"
#include "services/community/CommunityPreset.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSerializationService.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace Service;

namespace
{
// Set once at the start of main, before the first seed is written. The seed functions place every
// file below it, one subfolder per target.
juce::File root;

// The other two overloads end here. The target's subfolder is made on demand, and a seed of the
// same name from an earlier run is replaced, so running the tool again refreshes the corpus in
// place.
void seed(const juce::String& target, const juce::String& name, const void* data, size_t size)
{
    const auto file = root.getChildFile(target).getChildFile(name);
    file.getParentDirectory().createDirectory();
    file.replaceWithData(data, size);
}

void seed(const juce::String& target, const juce::String& name, const juce::MemoryBlock& block)
{
    seed(target, name, block.getData(), block.getSize());
}

// The size leaves out the string's terminator, so the file ends with the last character of the
// text and no stray NUL reaches a target that splits its input at NUL bytes.
void seed(const juce::String& target, const juce::String& name, const juce::String& text)
{
    seed(target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// For the targets that take their first input byte as a selector and the rest as the file. The
// bytes of the file follow unchanged, so what the byte selects depends on the target alone.
juce::MemoryBlock prefixed(std::uint8_t first, const juce::MemoryBlock& rest)
{
    juce::MemoryBlock block(&first, 1);
    block.append(rest.getData(), rest.getSize());
    return block;
}

// Puts a NUL between neighbouring parts but none after the last: three parts give two separators.
// An empty part still keeps its place, so { "", "a", "p" } becomes NUL, a, NUL, p, and a target
// that splits at NUL counts the parts correctly.
juce::MemoryBlock joined(std::initializer_list<juce::String> parts)
{
    juce::MemoryBlock block;
    bool firstPart = true;
    for (const auto& part : parts)
    {
        if (! firstPart)
            block.append("", 1);
        firstPart = false;
        block.append(part.toRawUTF8(), part.getNumBytesAsUTF8());
    }
    return block;
}

// Main runs the posted messages before it calls this, so that changes a processor has only posted
// so far are part of the saved state.
juce::MemoryBlock stateOf(PluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Everything that varies comes from the index: 1 gives the slug "p1", a size of 101 and one
// download. The dates are constants, so the rows do not differ from run to run.
CommunityPreset catalogPreset(int index, const juce::String& type)
{
    CommunityPreset preset;
    preset.slug = "p" + juce::String(index);
    preset.title = "Preset " + juce::String(index);
    preset.author = "Ann";
    preset.type = type;
    preset.tags = { "warm", "bass" };
    preset.fileSize = 100 + index;
    preset.downloadCount = index;
    preset.createdAt = "2024-05-01T10:00:00Z";
    preset.updatedAt = "2024-05-02T10:00:00Z";
    preset.status = "active";
    return preset;
}

// A listing page as the fake service generates it.
juce::String listingBody(int count)
{
    // The comma goes before each row but the first, so a count of 0 still gives a valid empty
    // array. Even rows are presets and odd ones curves: a count of 2 gives p0, a preset of 100
    // bytes, and p1, a curve of 101.
    juce::String rows;
    for (int i = 0; i < count; ++i)
        rows << (i > 0 ? "," : "") << "{\"slug\": \"p" << i << "\", \"title\": \"Preset " << i
             << "\", \"description\": \"\", \"author\": \"Ann\", \"type\": \"" << (i % 2 == 0 ? "preset" : "curve")
             << "\", \"tags\": [\"warm\"], \"fileSize\": " << 100 + i << ", \"downloadCount\": " << i
             << ", \"createdAt\": \"2024-05-01T10:00:00Z\", \"updatedAt\": \"2024-05-01T10:00:00Z\", \"status\": \"active\"}";
    return "{\"presets\": [" + rows + "]}";
}

// Two head bytes, then the body up to the end, so the body needs no length or terminator. The
// second byte is a position in a status table, not an HTTP code: 404 would be cut to 148.
juce::MemoryBlock reply(int kind, int statusIndex, const juce::String& body)
{
    juce::MemoryBlock block;
    const std::uint8_t head[] = { static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(statusIndex) };
    block.append(head, 2);
    block.append(body.toRawUTF8(), body.getNumBytesAsUTF8());
    return block;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_make_corpus <corpus folder>\n");
        return 2;
    }
    // A relative argument is taken from the working directory, an absolute one as it stands. Seeds
    // therefore go to the folder asked for, although the next call moves HOME into the scratch
    // folder.
    root = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    // Must come before any processor or settings service is used: it points HOME into the scratch
    // folder, so the settings written further down do not replace those of whoever runs the tool.
    grs_fuzz::initialiseFramework();

    // The index runs over x from -1 (i = 0) to 1 (i = 16383, as 16383 / 8191.5 is 2). Rounding to
    // sixteenths leaves at most 33 different values; at x = 1, 16 * tanh(3) is about 15.92, which
    // rounds to 16 and gives exactly 1.
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::round(16.0 * std::tanh(3.0 * (static_cast<double>(i) / 8191.5 - 1.0))) / 16.0;
    const auto curveFile = PresetSerializationService::serializeV5(table, 16384, "Nova").data;

    // Declared outside the block because the processors end with it, while the small preset's
    // bytes are needed again for the drop, metadata, tree and transfer seeds.
    juce::MemoryBlock richState, richPreset, smallPreset;
    {
        PluginAudioProcessor defaults;
        grs_fuzz::runPostedMessages();
        seed("host_state", "default", stateOf(defaults));

        PluginAudioProcessor rich;
        std::vector<double> steps(16384); // a drawn curve of few values: a small file
        // About 1.8 periods of a sine, since 16383 * 0.0007 is about 11.5 radians, rounded to
        // eighths: at most 17 different values.
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i] = std::round(8.0 * std::sin(static_cast<double>(i) * 0.0007)) / 8.0;
        host_state_test::makeRichSound(rich, steps);
        grs_fuzz::runPostedMessages();
        richState = stateOf(rich);
        seed("host_state", "rich", richState);

        PluginAudioProcessor small;
        // Counts down so that removing a lane never shifts the index of one still to be removed.
        // Lane 0 stays, and becomes the equation lane.
        for (int i = small.getLaneMixer().getNumLanes() - 1; i > 0; --i)
            small.getController().removeLane(i);
        small.getLaneMixer().setLaneContentType(0, dsp_core::LaneContentType::Equation);
        small.getLaneMixer().setLaneEquationText(0, "tanh(2x)");
        grs_fuzz::runPostedMessages();
        seed("host_state", "one-equation-lane", stateOf(small));

        // Presets as the plug-in's own preset manager saves them.
        const auto presets = grs_fuzz::scratchFolder().getChildFile("presets");
        presets.createDirectory();
        rich.getPluginPresetManager().savePreset(presets.getChildFile("rich.grspreset"));
        small.getPluginPresetManager().savePreset(presets.getChildFile("small.grspreset"));
        presets.getChildFile("rich.grspreset").loadFileAsData(richPreset);
        presets.getChildFile("small.grspreset").loadFileAsData(smallPreset);
        seed("preset_file", "rich", richPreset);
        seed("preset_file", "small", smallPreset);
    }

    // No selector byte here: the curve file target hands its whole input to the reader, so a
    // prefix would damage the file's start.
    seed("curve_file", "v5", curveFile);
    // Found by fuzzing: a payload of NaN and infinite samples (uncompressed doubles), which
    // reached a lane as they stood.
    juce::MemoryBlock nonFinite;
    {
        // Within this block the name hides the corpus folder; seed still uses the folder. The tree
        // nests the samples as Preset, transferFunction, baseLayer.
        juce::ValueTree root("Preset");
        root.setProperty("formatVersion", 3, nullptr);
        juce::ValueTree transfer("transferFunction");
        juce::ValueTree base("baseLayer");
        base.setProperty("compression", "none", nullptr);
        // The last two samples are finite, but the difference between them, 3.4e308, is beyond the
        // range of a double. Code that interpolates from one to the other can reach infinity
        // although each value passes a finiteness check.
        const double samples[] = { 0.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -1.7e308, 1.7e308 };
        // The size is that of the whole array, five doubles or 40 bytes, stored raw to match the
        // "none" compression set above.
        base.setProperty("data", juce::MemoryBlock(samples, sizeof samples), nullptr);
        transfer.appendChild(base, nullptr);
        root.appendChild(transfer, nullptr);
        juce::MemoryOutputStream out;
        root.writeToStream(out);
        nonFinite = out.getMemoryBlock();
    }
    seed("curve_file", "regression-non-finite-samples", nonFinite);
    seed("file_drop", "regression-non-finite-samples", prefixed(0, nonFinite));
    // Here the low bit picks the extension the bytes are saved under: 1 for a preset, 0 for a
    // curve. The file drop target reads its byte differently, so the prefixes cannot be swapped
    // between the two.
    seed("library_metadata", "preset", prefixed(1, smallPreset));
    seed("library_metadata", "curve", prefixed(0, curveFile));
    // The drop target takes this byte modulo 3: 0 loads the curve as the whole sound, 1 loads it
    // twice as lanes, 2 goes through the preset manager.
    seed("file_drop", "curve", prefixed(0, curveFile));
    seed("file_drop", "curves-as-lanes", prefixed(1, curveFile));
    seed("file_drop", "preset", prefixed(2, smallPreset));

    {
        dsp_core::LaneMixer mixer;
        // One lane for each way of filling it: an equation, a harmonic and spline anchors, the
        // last a line from (-1, -1) to (1, 1).
        mixer.setNumLanes(3);
        mixer.setLaneContentType(0, dsp_core::LaneContentType::Equation);
        mixer.setLaneEquationText(0, "sin(3x)");
        mixer.fillLaneWithHarmonic(1, 0, 1.0);
        std::vector<dsp_core::SplineAnchor> anchors(2);
        anchors[0].x = -1.0;
        anchors[0].y = -1.0;
        anchors[1].x = 1.0;
        anchors[1].y = 1.0;
        mixer.setLaneContentType(2, dsp_core::LaneContentType::Spline);
        mixer.setLaneSplineAnchors(2, anchors);
        juce::MemoryOutputStream out;
        mixer.toValueTree().writeToStream(out);
        seed("value_tree", "lanes", out.getMemoryBlock());
        juce::MemoryInputStream in(smallPreset, false);
        juce::MemoryOutputStream metadata;
        // Reads the first tree in the preset and keeps only its metadata child. A missing child
        // would give an invalid tree rather than an error, so this seed depends on that child's
        // name and on its place directly below the first tree.
        ValueTreeStreamReader::readFromStream(in).getChildWithName("metadata").writeToStream(metadata);
        seed("value_tree", "metadata", metadata.getMemoryBlock());
    }

    // The position in this list gives both the seed's name and its first byte, so add new formulas
    // at the end. "1/n" divides by zero at x = -1, because the target sets n to 1 + x there.
    const char* const equations[] = { "tanh(2x)",
                                      "sin(3x)",
                                      "1/n",
                                      "x*m + x*x*x*(1 - m)",
                                      "x; 1/n",
                                      "clamp(-1, 2x, 1)",
                                      "if (x > 0) x else -x",
                                      "var s := 0; for (var i := 0; i < 10; i += 1) { s += x / 10 }; s",
                                      "var v[4] := { 1, 2, 3, 4 }; v[1] * x",
                                      "while (x < 0) { x += 1 }; x",
                                      "repeat x := x / 2 until (abs(x) < 0.1); x",
                                      "switch { case x < 0 : -1; default: 1 }",
                                      "sum(x, 2x) + min(x, m) + pow(abs(x), 0.5) * sgn(x)" };
    for (int i = 0; i < static_cast<int>(std::size(equations)); ++i)
    {
        const juce::String text(equations[i]);
        juce::MemoryBlock block;
        // Spreads the morph values and wraps at 256: entry 12 gives 444, stored as 188, a morph of
        // about 0.74. The target also passes the lowest bit to the compile as a flag; as 37 is
        // odd, that bit alternates from one formula to the next.
        const std::uint8_t morph = static_cast<std::uint8_t>(i * 37);
        block.append(&morph, 1);
        block.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
        seed("equation", "equation-" + juce::String(i), block);
    }

    seed("community_reply", "listing", reply(0, 0, listingBody(2)));
    seed("community_reply", "paginated-listing", reply(1, 0, listingBody(2)));
    seed("community_reply", "listing-refused", reply(0, 12, "{\"error\": \"no scripted reply\"}"));
    seed("community_reply", "profile", reply(2, 0, "{\"handle\": \"ann\"}"));
    seed("community_reply", "profile-after-refresh",
         reply(0x82, 0, "{\"accessToken\": \"a2\", \"refreshToken\": \"r2\", \"accessExpiresIn\": 900, \"handle\": \"ann\"}"));
    seed("community_reply", "device-start",
         reply(3, 0, "{\"deviceCode\": \"d\", \"userCode\": \"ABCD-EFGH\", \"verificationUrl\": \"https://community.korvel.audio/device\", \"expiresIn\": 600, \"intervalSeconds\": 5}"));
    seed("community_reply", "device-poll",
         reply(4, 0, "{\"status\": \"approved\", \"accessToken\": \"a\", \"refreshToken\": \"r\", \"accessExpiresIn\": 900}"));
    seed("community_reply", "device-poll-pending", reply(4, 0, "{\"status\": \"pending\"}"));
    seed("community_reply", "rate-limited", reply(2, 11, "{\"error\": \"rate_limited\"}"));

    // Transfers: the kind, the status, then Content-Disposition, Content-Length, Location, body.
    const auto transfer = [](int kind, int statusIndex, std::initializer_list<juce::String> parts,
                             const juce::MemoryBlock& body) {
        const std::uint8_t head[] = { static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(statusIndex) };
        juce::MemoryBlock block(head, 2);
        const auto text = joined(parts);
        block.append(text.getData(), text.getSize());
        // Closes the Location part, which joined leaves open. The target takes all that follows
        // this third NUL as the body, so the body may hold NUL bytes of its own.
        block.append("", 1);
        block.append(body.getData(), body.getSize());
        return block;
    };
    seed("community_transfer", "download", transfer(0x80, 0, { "attachment; filename=\"Warm Bass.grspreset\"", "", "" }, smallPreset));
    seed("community_transfer", "download-curve", transfer(0, 0, { "", "", "" }, curveFile));
    // Index 5 is 302 in the target's table. The stated length of 0 matches the empty body, and the
    // scripted transport answers the followed Location with this same redirect again.
    seed("community_transfer", "download-redirect", transfer(0, 5, { "", "0", "/api/download/other" }, {}));
    seed("community_transfer", "preview", transfer(1, 0, { "", "", "" }, curveFile));
    const juce::String uploaded("{\"slug\": \"new-1\"}");
    seed("community_transfer", "upload", transfer(2, 1, { "", "", "" }, juce::MemoryBlock(uploaded.toRawUTF8(), uploaded.getNumBytesAsUTF8())));

    {
        const auto folder = grs_fuzz::scratchFolder().getChildFile("catalog");
        // The fixed clock keeps the current time out of the files the store writes.
        CommunityCatalogStore store(nullptr, folder, [] { return juce::int64 { 1700000000000 }; });
        store.applySyncResponse({ catalogPreset(1, "preset"), catalogPreset(2, "curve") });
        juce::MemoryBlock meta, catalog;
        folder.getChildFile(CommunityCatalogStore::kMetaFileName).loadFileAsData(meta);
        folder.getChildFile(CommunityCatalogStore::kCatalogFileName).loadFileAsData(catalog);
        // The size of the first file, low byte first, marks where the second begins: 300 bytes are
        // stored as 44, 1. Two bytes reach up to 65535, so the first file must stay below 64 KiB.
        const std::uint8_t length[] = { static_cast<std::uint8_t>(meta.getSize() & 0xff),
                                        static_cast<std::uint8_t>(meta.getSize() >> 8) };
        juce::MemoryBlock block(length, 2);
        block.append(meta.getData(), meta.getSize());
        block.append(catalog.getData(), catalog.getSize());
        seed("catalog_store", "two-rows", block);
    }

    // The parts are the header value, the slug and a letter for the extension: "p" stands for
    // grspreset and "c" for tfunc, and anything else means no extension.
    seed("download_name", "quoted", joined({ "attachment; filename=\"Warm Bass.grspreset\"", "warm-bass", "p" }));
    seed("download_name", "bare", joined({ "attachment; filename=curve.tfunc; size=10", "curve-1", "c" }));
    seed("download_name", "slug-only", joined({ "", "../../etc/passwd", "p" }));
    // The C++ escapes leave two backslashes in the header at each place, which a quoted header
    // string reads as one. The parameter name is in capitals and the slug is empty, so neither
    // gives an easy name.
    seed("download_name", "path", joined({ "inline; FILENAME=\"..\\\\..\\\\x.txt\"", "", "c" }));

    {
        ArtistSettingsService::setArtistName("Ann Example");
        ArtistSettingsService::setDoNotAskAgain(true);
        juce::MemoryBlock artist;
        LibraryFolders::propertiesOptions(ArtistSettingsService::kApplicationName).getDefaultFile().loadFileAsData(artist);
        seed("user_settings", "artist", prefixed(0, artist));

        juce::PropertiesFile paths(LibraryFolders::propertiesOptions(CustomScanPathsService::kApplicationName));
        paths.setValue(CustomScanPathsService::kPresetPathsKey, "/home/ann/presets;/mnt/shared/presets");
        paths.setValue(CustomScanPathsService::kCurvePathsKey, "/home/ann/curves");
        // Writes the values to disk before the file is read back below; until then they may exist
        // only in memory.
        paths.saveIfNeeded();
        juce::MemoryBlock scan;
        paths.getFile().loadFileAsData(scan);
        seed("user_settings", "scan-paths", prefixed(1, scan));

        FactoryOverrideService::Override hidden;
        hidden.hidden = true;
        FactoryOverrideService::setOverride("Grisan Vazododavi/Bass/Heavy.grspreset", hidden);
        FactoryOverrideService::Override renamed;
        renamed.name = "Heavier";
        renamed.description = "More";
        renamed.tags = "bass, dark";
        FactoryOverrideService::setOverride("Grisan Vazododavi Curves/Soft.tfunc", renamed);
        juce::MemoryBlock overrides;
        // Read after both overrides are set, so that one seed covers an entry that only hides and
        // one that changes the texts.
        FactoryOverrideService::getOverridesFile().loadFileAsData(overrides);
        seed("user_settings", "factory-overrides", prefixed(2, overrides));
        seed("user_settings", "stamp-curve", prefixed(3, curveFile));
    }

    seed("update_answer", "newer", joined({ "1.0.0", "{\"version\": \"1.2.0\", \"changes\": [\"Faster\", \"Fixed\"]}" }));
    seed("update_answer", "development", joined({ "dev-abc", "{\"version\": \"0.9.12\", \"changes\": []}" }));
    // Only the JSON, with no version and no NUL before it, unlike the two seeds above.
    seed("update_answer", "current", juce::String("{\"version\": \"1.0.0\"}"));
    std::printf("corpus written to %s\n", root.getFullPathName().toRawUTF8());
    return 0;
}
