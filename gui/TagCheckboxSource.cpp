/*
 * Builds two kinds of tag source as bundles of closures: one over the browser controller's query
 * and index, one over a tag list and a preset type that the caller keeps. No tag or count is
 * stored in the source, so each closure reads the state at the moment it is called.
 */
#include "gui/TagCheckboxSource.h"

#include "services/preset_library/PresetBrowserController.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/TagVocabulary.h"

namespace Gui
{
TagCheckboxSource makeControllerFilterSource(Service::PresetBrowserController& controller)
{
    TagCheckboxSource source;
    // The closures hold this pointer, so the controller must outlive the returned source.
    auto* c = &controller;
    source.sections = [c] {
        TagCheckboxSource::Section config { "Type & Config", {} }, character { "Sound Character", {} };
        // Counted over the local library whatever the query source; the active tags are listed
        // too. The implicit tags, derived from a file's own content, are type and configuration.
        for (const auto& [tag, count] : c->index.visibleTagsByCount(c->query))
            (Service::implicitTagNames().contains(tag, false) ? config : character).tags.add(tag);
        std::vector<TagCheckboxSource::Section> result;
        // Empty sections are left out, so the result may have no section at all.
        if (! config.tags.isEmpty())
            result.push_back(std::move(config));
        if (! character.tags.isEmpty())
            result.push_back(std::move(character));
        return result;
    };
    // Case is ignored here: a query tag "pad" checks the box "Pad".
    source.isChecked = [c](const juce::String& tag) { return c->query.tags.contains(tag, true); };
    source.toggle = [c](const juce::String& tag) { c->toggleTag(tag); };
    source.activeCount = [c] { return c->query.tags.size(); };
    return source;
}

TagCheckboxSource makeLocalEditSource(juce::StringArray& tags, const Service::PresetType& type)
{
    TagCheckboxSource source;
    auto* list = &tags;
    const auto* kind = &type;
    source.sections = [kind] {
        return std::vector<TagCheckboxSource::Section> { { {}, Service::communityTagsForPresetType(*kind) } };
    };
    source.isChecked = [list](const juce::String& tag) { return list->contains(tag, false); };
    source.toggle = [list](const juce::String& tag) {
        // indexOf gives -1 for an absent tag, which is then appended. Only the first match is
        // removed, so a tag listed twice stays checked after one toggle.
        if (const int at = list->indexOf(tag, false); at >= 0)
            list->remove(at);
        else
            list->add(tag);
    };
    source.activeCount = [list] { return list->size(); };
    return source;
}
} // namespace Gui
