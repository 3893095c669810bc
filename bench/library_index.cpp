// Library index figures: rebuild over 1000 files on disk, search and tag counts over 5000 rows.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSerializationService.h"

using namespace Service;

namespace
{
/** A temporary home holding a curve library of the given size. */
struct Library
{
    juce::File home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("grs-bench-home", "", false);
    // Declared before index, which holds a raw pointer to it, so the index is destroyed first.
    std::unique_ptr<PresetManager> curves;
    std::unique_ptr<PresetLibraryIndex> index;

    explicit Library(int files)
    {
        // HOME is redirected to this folder before the user preset folder is asked for, so that a
        // path derived from HOME lands in the temporary tree.
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        const auto user = LibraryFolders::getUserPresetFolder(PresetType::Curve);
        curves = std::make_unique<PresetManager>([](juce::MemoryBlock&) {}, [](const void*, int, const juce::File&) {},
                                                 [] { return juce::String(); }, [](const juce::String&) {}, ".tfunc",
                                                 home.getChildFile("factory"), user);

        const juce::StringArray tags { "Fuzz", "Tape", "Tube", "Crunch", "Diode", "Amp", "Grit" };
        // Serialized once and written to every file; the files differ only in name and folder.
        const auto bytes = PresetSerializationService::serializeV5(std::vector<double>(16384, 0.5), 16384, "Ann");
        for (int i = 0; i < files; ++i)
        {
            // Spreads the files over 20 folders: 1000 files give 50 in each, and file 43 goes to
            // Folder3.
            const auto folder = user.getChildFile("Folder" + juce::String(i % 20));
            folder.createDirectory();
            folder.getChildFile("Curve " + juce::String(i) + ".tfunc")
                .replaceWithData(bytes.data.getData(), bytes.data.getSize());
        }

        // The reader loads each file from disk, so that cost is part of a rebuild. It copies tags
        // because the local array ends with the constructor while the index keeps the callback.
        index = std::make_unique<PresetLibraryIndex>(nullptr, curves.get(), [tags](const juce::File& file) {
            BrowserMetadata meta;
            juce::MemoryBlock data;
            if (! file.loadFileAsData(data))
                return meta;
            const auto read = PresetSerializationService::extractMetadata(data.getData(), (int) data.getSize());
            meta.name = read.name;
            meta.artist = read.artist;
            // The mask clears the sign, so the remainders below are valid indices. Seed 23 gives 2
            // and 3, hence "Tube, Crunch"; the same file name yields the same tags on every run.
            const auto seed = (int) (file.getFileName().hashCode64() & 0x7fffffff);
            meta.tags = tags[seed % 7] + ", " + tags[(seed / 7) % 7];
            return meta;
        });
    }

    ~Library() { home.deleteRecursively(); }
};

void rebuild(benchmark::State& state)
{
    Library library(1000);
    for (auto _ : state)
        library.index->rebuild();
    state.counters["rows"] = (double) library.index->getRows().size();
}

Library& bigLibrary()
{
    // Built on first use and shared by both query benchmarks, since writing 5000 files for each
    // would be slow. The destructor removes them at program exit.
    static Library library(5000);
    // The comma expression runs the rebuild exactly once, as the initializer of a static.
    static const bool built = (library.index->rebuild(), true);
    (void) built;
    return library;
}

void search(benchmark::State& state)
{
    auto& library = bigLibrary();
    BrowserQuery query;
    // Leaving case aside, 111 of the 5000 names begin with this text: 12, 120 to 129 and 1200 to
    // 1299.
    query.searchText = "curve 12";
    query.sortOrder = SortOrder::Logical;
    for (auto _ : state)
        benchmark::DoNotOptimize(library.index->search(query));
}

void visibleTagsByCount(benchmark::State& state)
{
    auto& library = bigLibrary();
    BrowserQuery query;
    query.tags = { "Fuzz" };
    for (auto _ : state)
        benchmark::DoNotOptimize(library.index->visibleTagsByCount(query));
}
} // namespace

// A fixed count spares the trial runs that would otherwise look for one, each of which would write
// the 1000 files anew.
BENCHMARK(rebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(search)->Unit(benchmark::kMillisecond);
BENCHMARK(visibleTagsByCount)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
