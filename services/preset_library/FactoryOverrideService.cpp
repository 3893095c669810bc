/*
 * Keeps one entry per factory preset key in a small XML tree, which is read, changed in memory and
 * written back whole. Every change goes through setOverride, which loads the tree, finds or adds
 * the entry and saves. The readers that take only a key load the tree themselves and pass it to
 * their overloads, so a caller with many keys loads once and uses those directly.
 */
#include "services/preset_library/FactoryOverrideService.h"

#include "services/common/AtomicFileWriter.h"
#include "services/common/LibraryFolders.h"
#include "services/common/XmlFiles.h"

namespace Service
{
juce::File FactoryOverrideService::getOverridesFile()
{
    return LibraryFolders::getUserMakerFolder().getChildFile(kFileName);
}

juce::String FactoryOverrideService::computeKey(const juce::File& file, const juce::File& factoryFolder,
                                                const juce::String& factoryFolderName)
{
    // With the folder name "Factory", the file Bass/a.grspreset below the folder gets the key
    // "Factory/Bass/a.grspreset". Backslashes become slashes so that the key reads the same on
    // every platform.
    const auto relative = file.getRelativePathFrom(factoryFolder).replaceCharacter('\\', '/');
    if (relative.isEmpty() || relative.startsWith(".."))
        return {};
    return factoryFolderName + "/" + relative;
}

juce::ValueTree FactoryOverrideService::loadTree()
{
    const auto file = getOverridesFile();
    if (file.existsAsFile())
    {
        if (auto xml = XmlFiles::parse(file))
        {
            auto tree = juce::ValueTree::fromXml(*xml);
            if (tree.isValid() && tree.hasType(kRootType))
                return tree;
        }
    }
    return juce::ValueTree(kRootType);
}

bool FactoryOverrideService::saveTree(const juce::ValueTree& tree)
{
    const auto file = getOverridesFile();
    // On a first save the folder may not exist yet, and the writer needs a place for its temporary
    // sibling.
    file.getParentDirectory().createDirectory();

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    return AtomicFileWriter::replaceViaTmpSibling(file, [&xml](juce::OutputStream& out) {
        xml->writeTo(out, juce::XmlElement::TextFormat());
        return true;
    });
}

juce::ValueTree FactoryOverrideService::findEntry(const juce::ValueTree& tree, const juce::String& key)
{
    // The comparison is exact, case included, and the first match wins. The returned entry shares
    // its node with the tree, so a change to it changes the tree.
    for (const auto& child : tree)
        if (child.getProperty(kKeyProp).toString() == key)
            return child;
    return {};
}

FactoryOverrideService::Override FactoryOverrideService::getOverride(const juce::String& key)
{
    return key.isEmpty() ? Override {} : getOverride(loadTree(), key);
}

FactoryOverrideService::Override FactoryOverrideService::getOverride(const juce::ValueTree& tree,
                                                                     const juce::String& key)
{
    Override result;
    if (key.isEmpty())
        return result;

    // A key without an entry gives the defaults: not hidden and all texts empty, where an empty
    // text means that nothing is overridden.
    const auto entry = findEntry(tree, key);
    if (! entry.isValid())
        return result;

    result.hidden = static_cast<bool>(entry.getProperty(kHiddenProp, false));
    result.name = entry.getProperty(kNameProp).toString();
    result.description = entry.getProperty(kDescriptionProp).toString();
    result.tags = entry.getProperty(kTagsProp).toString();
    return result;
}

bool FactoryOverrideService::isHidden(const juce::String& key)
{
    return key.isNotEmpty() && isHidden(loadTree(), key);
}

bool FactoryOverrideService::isHidden(const juce::ValueTree& tree, const juce::String& key)
{
    if (key.isEmpty())
        return false;
    const auto entry = findEntry(tree, key);
    return entry.isValid() && static_cast<bool>(entry.getProperty(kHiddenProp, false));
}

void FactoryOverrideService::setOverride(const juce::String& key, const Override& override)
{
    if (key.isEmpty())
        return;

    auto tree = loadTree();
    auto entry = findEntry(tree, key);

    // Adds the entry only in the branches that have something to store. It can be filled after
    // appendChild because the handle and the tree share one node.
    const auto ensureEntry = [&] {
        if (entry.isValid())
            return;
        entry = juce::ValueTree(kEntryType);
        entry.setProperty(kKeyProp, key, nullptr);
        tree.appendChild(entry, nullptr);
    };

    const bool hasTexts = override.name.isNotEmpty() || override.description.isNotEmpty() || override.tags.isNotEmpty();

    if (override.hidden)
    {
        ensureEntry();
        entry.setProperty(kHiddenProp, true, nullptr);
    }
    else if (hasTexts)
    {
        ensureEntry();
        // An absent property reads as false, so "not hidden" is stored by leaving it out.
        entry.removeProperty(kHiddenProp, nullptr);
    }
    else if (entry.isValid())
    {
        // Nothing is hidden and no text is set, so the whole entry goes. Clearing the handle then
        // skips the text step below.
        tree.removeChild(entry, nullptr);
        entry = {};
    }

    if (entry.isValid())
    {
        const auto setOrRemove = [&entry](const juce::Identifier& property, const juce::String& text) {
            if (text.isNotEmpty())
                entry.setProperty(property, text, nullptr);
            else
                entry.removeProperty(property, nullptr);
        };
        // The three texts replace the stored ones as a set. Hiding a renamed preset with an empty
        // name drops the rename, so a caller must pass along the texts it wants to keep.
        setOrRemove(kNameProp, override.name);
        setOrRemove(kDescriptionProp, override.description);
        setOrRemove(kTagsProp, override.tags);
    }

    saveTree(tree);
}
} // namespace Service
