// The preset browser's list with 5000 rows: one full paint of the list view (target at most
// 4 ms), one scroll step of a row with its repaint (at most 2 ms), and recomputing the tag
// filter's sections over the library (at most 10 ms). Painted at the display scale 1, over a
// library of 5000 curve files on disk in a temporary home.
#include "MessageThreadBenchMain.h"
#include "SummaryReporter.h"

#include "gui/PresetBrowserListView.h"
#include "gui/TagCheckboxSource.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetBrowserController.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSerializationService.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Service;

namespace
{
constexpr int kRows = 5000;

// 5000 curve files in 20 folders, with authors and two of seven tags each.
struct Library
{
    juce::File home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("grs-bench-browser", "", false);
    // Declaration order matters: the controller is built from the index and the curves, and the
    // index from the curves, so reverse destruction ends each user before what it uses.
    std::unique_ptr<PresetManager> curves;
    std::unique_ptr<PresetLibraryIndex> index;
    std::unique_ptr<PresetBrowserController> controller;

    Library()
    {
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Asked for only after HOME points at the temporary folder, so that a lookup under HOME
        // does not land in the user's own library.
        const auto user = LibraryFolders::getUserPresetFolder(PresetType::Curve);
        curves = std::make_unique<PresetManager>([](juce::MemoryBlock&) {}, [](const void*, int, const juce::File&) {},
                                                 [] { return juce::String(); }, [](const juce::String&) {}, ".tfunc",
                                                 home.getChildFile("factory"), user);
        // Serialised once and written to every file. Rows still differ, because the metadata
        // callback below works from the file name and never opens the file.
        const auto bytes = PresetSerializationService::serializeV5(std::vector<double>(16384, 0.5), 16384, "Ann");
        for (int i = 0; i < kRows; ++i)
        {
            // The remainder spreads the files evenly, 250 to a folder: file 23 goes to Folder3.
            const auto folder = user.getChildFile("Folder" + juce::String(i % 20));
            folder.createDirectory();
            folder.getChildFile("Curve " + juce::String(i) + ".tfunc")
                .replaceWithData(bytes.data.getData(), bytes.data.getSize());
        }

        const juce::StringArray tags { "Fuzz", "Tape", "Tube", "Crunch", "Diode", "Amp", "Grit" };
        const juce::StringArray authors { "Ann", "Bea Okonkwo", "Korvel", "A rather long artist name indeed" };
        // The lists are captured by value because the index keeps using the callback after this
        // constructor's locals are gone.
        index = std::make_unique<PresetLibraryIndex>(nullptr, curves.get(), [tags, authors](const juce::File& file) {
            BrowserMetadata meta;
            meta.name = file.getFileNameWithoutExtension() + " with a descriptive name";
            // The mask keeps the seed non-negative, so the remainders below are valid indices. The
            // same file name gives the same row within a run: seed 10 yields author 2 (Korvel) and
            // tags 3 and 1 (Crunch, Tape).
            const auto seed = (int) (file.getFileName().hashCode64() & 0x7fffffff);
            meta.artist = authors[seed % 4];
            meta.tags = tags[seed % 7] + ", " + tags[(seed / 7) % 7];
            return meta;
        });
        controller = std::make_unique<PresetBrowserController>(*index, nullptr, curves.get(),
                                                               PresetBrowserController::Mode::Lane);
        controller->show();
    }

    ~Library() { home.deleteRecursively(); }
};

// Built on the first call, which each benchmark makes before its timed loop, then shared. Writing
// the files is therefore never timed, and a run that only lists the benchmarks writes none.
// Controller state, such as the selection, carries over between benchmarks.
Library& library()
{
    static Library instance;
    return instance;
}

struct ListFixture
{
    Gui::PresetBrowserListView view { *library().controller };
    juce::Image image { juce::Image::ARGB, 640, 600, true };

    ListFixture()
    {
        view.setBounds(0, 0, 640, 600);
        view.refresh();
        // Selects a row near the top, so the unscrolled paint includes a selected one.
        library().controller->selectIndex(3);
    }

    // Draws the view and its children synchronously into the image, so no window or message loop
    // is involved.
    void paint()
    {
        juce::Graphics g(image);
        view.paintEntireComponent(g, false);
    }
};

void benchListFullPaint(benchmark::State& state)
{
    ListFixture list;
    // After the error the timed loop runs no iterations, and the reporter leaves the run out of
    // the summary.
    if (library().controller->results.size() != (size_t) kRows)
        state.SkipWithError("the library did not list 5000 rows");
    for (auto _ : state)
        list.paint();
}
BENCHMARK(benchListFullPaint)->Unit(benchmark::kMicrosecond);

void benchListScrollStep(benchmark::State& state)
{
    ListFixture list;
    auto& viewport = list.view.getViewport();
    int y = 0;
    for (auto _ : state)
    {
        // Wraps at 32 * 4980 = 159360, so y goes from 159328 back to 0. With rows 32 pixels high
        // the content is 160000 and the furthest offset 159400, so no step is clamped and every
        // paint follows a real move.
        y = (y + 32) % (32 * (kRows - 20));
        viewport.setViewPosition(0, y);
        list.paint();
    }
}
BENCHMARK(benchListScrollStep)->Unit(benchmark::kMicrosecond);

void benchTagSections(benchmark::State& state)
{
    // Made outside the loop, so only the sections call is timed.
    auto source = Gui::makeControllerFilterSource(*library().controller);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.sections());
}
BENCHMARK(benchTagSections)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOnMessageThread(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        struct Figure
        {
            const char* name;
            const char* what;
            double targetMs;
        };
        std::fprintf(out, "\nPreset list with %d rows (ms)\n", kRows);
        // The names must match the benchmark functions, as they are the keys of the reporter's
        // times; one that was filtered out prints no line. Times arrive in the registered unit,
        // microseconds, hence the factor 0.001: 2500 prints as 2.500. Changing a benchmark's unit
        // means changing this factor.
        for (const auto& f : { Figure { "benchListFullPaint", "full paint of the list view", 4.0 },
                               Figure { "benchListScrollStep", "one scroll step", 2.0 },
                               Figure { "benchTagSections", "tag filter sections", 10.0 } })
            if (const auto found = reporter.times.find(f.name); found != reporter.times.end())
                std::fprintf(out, "  %-30s %8.3f   (target at most %.0f)\n", f.what, found->second * 0.001, f.targetMs);
    });
}
