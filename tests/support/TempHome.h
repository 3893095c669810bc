#pragma once

#include <cstdlib>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace grs_test
{
/** A name for a new folder in the temporary folder, not yet created. Test programs run in
    parallel (other checkouts' too) and share that folder: the name carries the process and
    a random part, so that two programs never pick the same one. */
inline juce::File uniqueTempFolder(const juce::String& prefix)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getNonexistentChildFile(prefix + juce::String(static_cast<int>(::getpid())) + "-"
                                     + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()),
                                 "", false);
}

/** A fresh home folder for one test: HOME points at it (the framework reads HOME for
    "~" and every special location below it) and is restored, and the folder deleted,
    when the object goes. Tests that run one after another in a process each get their
    own folder. */
class TempHome
{
public:
    TempHome()
        : root(uniqueTempFolder("grs-home-"))
    {
        if (const char* previous = std::getenv("HOME"))
            savedHome = juce::String(juce::CharPointer_UTF8(previous));
        root.createDirectory();
        ::setenv("HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        if (savedHome.isNotEmpty())
            ::setenv("HOME", savedHome.toRawUTF8(), 1);
        else
            ::unsetenv("HOME");
        root.deleteRecursively();
    }

    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const juce::File& folder() const { return root; }

    /** Writes "~/.config/user-dirs.dirs" with the given text. */
    void writeUserDirs(const juce::String& text) const
    {
        const auto file = root.getChildFile(".config/user-dirs.dirs");
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text);
    }

private:
    juce::File root;
    juce::String savedHome;
};
} // namespace grs_test
