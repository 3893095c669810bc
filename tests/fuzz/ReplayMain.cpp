// The regression form of a fuzz target: runs every input of the given files and folders
// once, in name order, through the target's LLVMFuzzerTestOneInput. A failed property or a
// sanitizer report ends the program with an error, as it would end a fuzzing run.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    juce::Array<juce::File> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File path(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[i])));
        if (path.isDirectory())
            inputs.addArray(path.findChildFiles(juce::File::findFiles, true));
        else if (path.existsAsFile())
            inputs.add(path);
        else
        {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    struct ByPath
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compare(b.getFullPathName());
        }
    } byPath;
    inputs.sort(byPath);
    if (inputs.isEmpty())
    {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }

    for (const auto& input : inputs)
    {
        juce::MemoryBlock bytes;
        if (! input.loadFileAsData(bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
            return 2;
        }
        std::printf("%s\n", input.getFileName().toRawUTF8());
        std::fflush(stdout);
        // A copy of exactly the input's size, so a read past its end is seen.
        std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(bytes.getData()),
                                       static_cast<const std::uint8_t*>(bytes.getData()) + bytes.getSize());
        LLVMFuzzerTestOneInput(copy.data(), copy.size());
    }
    std::printf("%d passed, 0 failed\n", inputs.size());
    return 0;
}
