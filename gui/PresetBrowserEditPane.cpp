/*
 * Edits the name, artist, tags and description of the selected browser row. loadItem fills the
 * fields, and save checks them, writes them and has the controller recompute its rows. Where they
 * are written depends on the row: a factory preset gets an entry in the override service, any
 * other has its own file rewritten. Publish mode adds required fields and changes the button's
 * caption; the status message tells why a save was refused or failed, and it affects the layout as
 * well as the painting.
 */
#include "gui/PresetBrowserEditPane.h"
#include "services/preset_library/PresetFileIds.h"

#include "gui/BrowserStyles.h"
#include "services/common/ValueTreeStreamReader.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "services/preset_library/PresetBrowserController.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetMetadataService.h"
#include "services/preset_library/TagVocabulary.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetFactories.h"

#include <limits>

namespace Gui
{
namespace
{
using namespace Service::preset_file_ids;

const juce::Colour kMessageColour { 0xFFCC4444 };

// The version a rewritten file carries. Only the step the readers accept is taken: a curve
// file of version 3 becomes 4 and a preset file of version 1 becomes 2. Any other version,
// including those the readers refuse, is kept, so that an edit never relabels an
// unreadable file as a readable one.
int raisedFormatVersion(const juce::File& file, int version)
{
    if (file.hasFileExtension("tfunc") && version == 3)
        return 4;
    if (file.hasFileExtension("grspreset") && version == 1)
        return 2;
    return version;
}

struct Metadata
{
    juce::String name, description, tags, artist;
};

// Sets the metadata of a user file and replaces it atomically; false, the file as it was,
// when it cannot be read as a value tree or written.
bool writeMetadata(const juce::File& file, const Metadata& values)
{
    if (! file.existsAsFile())
        return false;
    return Service::PresetMetadataService::rewriteMetadata(file, [&](juce::ValueTree& tree, juce::ValueTree& metadata) {
        metadata.setProperty(kNameProp, values.name, nullptr);
        metadata.setProperty(kDescriptionProp, values.description, nullptr);
        metadata.setProperty(kTagsProp, values.tags, nullptr);
        metadata.setProperty(kArtistProp, values.artist, nullptr);

        // A version that is no whole number stays as it is.
        const auto version = Service::ValueTreeStreamReader::readIntProperty(
            tree, kFormatVersionProp, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        // The property is written only when the number really rises, so a preset file already at
        // version 2 keeps its version untouched.
        if (version.has_value())
            if (const int raised = raisedFormatVersion(file, *version); raised != *version)
                tree.setProperty(kFormatVersionProp, raised, nullptr);
    });
}
} // namespace

PresetBrowserEditPane::PresetBrowserEditPane(Service::PresetBrowserController& controllerToUse)
    : controller(controllerToUse)
{
    const auto& c = DesignTokens::Semantic::color();

    nameEdit = std::make_unique<ui_core::TextEditor>("nameEdit");
    nameEdit->setStyle(TextEditorRoles::Standard());
    nameEdit->setTextToShowWhenEmpty("Title", c.textSecondary);

    authorEdit = std::make_unique<ui_core::TextEditor>("authorEdit");
    authorEdit->setStyle(TextEditorRoles::Standard());
    authorEdit->setTextToShowWhenEmpty("Artist", c.textSecondary);

    tagsButton = std::make_unique<PresetBrowserFilterButton>("Tags", makeLocalEditSource(tags, presetType));
    tagsButton->setTooltip("Select tags for this preset.");
    // Only the tags and the description are watched, because they are the two fields that
    // checkMessage looks at; a new name or artist cannot clear the message.
    tagsButton->onChanged = [this] { checkMessage(); };

    descEdit = std::make_unique<ui_core::TextEditor>("descEdit");
    descEdit->setStyle(descriptionStyle());
    descEdit->setReturnKeyStartsNewLine(true);
    descEdit->onTextChange = [this] { checkMessage(); };

    saveButton = TextButtonFactory::makeNeutralDarkButton("saveBtn", "Save");
    saveButton->onClick = [this] { save(); };
    cancelButton = TextButtonFactory::makeNeutralDarkButton("cancelBtn", "Cancel");
    cancelButton->onClick = [this] {
        if (onCancelled)
            onCancelled();
    };

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             nameEdit.get(), authorEdit.get(), tagsButton.get(), descEdit.get(), saveButton.get(), cancelButton.get() })
        addAndMakeVisible(child);
}

PresetBrowserEditPane::~PresetBrowserEditPane()
{
    // The dropdown may be open in this pane.
    tagsButton->closeDropdown();
}

ui_core::TextEditorStyle PresetBrowserEditPane::descriptionStyle()
{
    // Built afresh on each call, so refreshStyles picks up the current scrollbar colour. The
    // constructor uses it too, which keeps both in step.
    auto style = TextEditorRoles::Standard();
    style.justification = juce::Justification::topLeft;
    style.height = 60;
    style.multiLine = true;
    style.scrollbarThumbColour = DesignTokens::Semantic::color().borderStrong;
    return style;
}

void PresetBrowserEditPane::loadItem(const Service::BrowserItem& item)
{
    nameEdit->setText(item.name, false);
    authorEdit->setText(item.author, false);
    // The type is stored before the tags are matched, since it decides which tags are on offer.
    presetType = item.presetType;

    tags.clear();
    // Only tags on offer for this preset type are taken over, in the offer's own spelling: if the
    // offer holds "Ambient", a stored " ambient " becomes "Ambient". Two stored spellings of one
    // tag give a single entry. A tag that matches nothing is not loaded, so the next save does not
    // write it back.
    const auto offer = Service::communityTagsForPresetType(item.presetType);
    for (const auto& tag : item.tags)
    {
        const auto trimmed = tag.trim();
        for (const auto& entry : offer)
        {
            if (entry.equalsIgnoreCase(trimmed))
            {
                tags.addIfNotAlreadyThere(entry);
                break;
            }
        }
    }
    // A whole preset left without a tag starts from its implicit tags, as far as they are in the
    // seedable list; here upper and lower case must match. They are suggestions in the pane until
    // save writes them.
    if (tags.isEmpty() && item.presetType == Service::PresetType::WholePreset)
        for (const auto& implicit : item.implicitTags)
            if (Service::laneConfigSeedableTags().contains(implicit, false))
                tags.addIfNotAlreadyThere(implicit);
    tagsButton->repaint();

    descEdit->setText(item.description, false);
    nameEdit->grabKeyboardFocus();
    // Drops a message that belonged to the row edited before.
    setStatus({});
}

void PresetBrowserEditPane::setPublishMode(bool publish)
{
    // Only a repeated switch to normal mode is ignored, which leaves a message showing there as it
    // is. Entering publish mode again does run through, and so clears the message of the last
    // attempt.
    if (publish == publishMode && ! publish)
        return;
    publishMode = publish;
    saveButton->setText(publish ? "Publish" : "Save");
    // Set directly rather than through setStatus, because the mode itself changes the space under
    // the buttons and the layout must be redone even when there was no message.
    statusMessage = {};
    resized();
    repaint();
}

void PresetBrowserEditPane::refreshStyles()
{
    nameEdit->setStyle(TextEditorRoles::Standard());
    authorEdit->setStyle(TextEditorRoles::Standard());
    descEdit->setStyle(descriptionStyle());
    const auto button = TextButtonRoles::NeutralDark();
    saveButton->setStyle(button);
    cancelButton->setStyle(button);
    repaint();
}

void PresetBrowserEditPane::clearStatusMessage()
{
    setStatus({});
}

void PresetBrowserEditPane::setStatus(const juce::String& message)
{
    if (message == statusMessage)
        return;
    statusMessage = message;
    // Outside publish mode the message needs room of its own under the buttons.
    if (! publishMode)
        resized();
    repaint();
}

void PresetBrowserEditPane::checkMessage()
{
    // The message goes once both the description and the tags are filled in; filling one of the
    // two leaves it standing. A message about a failed write is cleared by the same rule, at the
    // next edit of either.
    if (statusMessage.isNotEmpty() && descEdit->getText().trim().isNotEmpty() && ! tags.isEmpty())
        setStatus({});
}

// Returns true only after the values are stored. It returns false when publish mode lacks a
// description or a tag, when no valid row is selected, or when the file cannot be rewritten;
// onSaved is called in none of these cases.
bool PresetBrowserEditPane::save()
{
    const auto description = descEdit->getText();
    if (publishMode)
    {
        // A description of nothing but spaces or line breaks counts as missing.
        const bool noDescription = description.trim().isEmpty();
        if (noDescription || tags.isEmpty())
        {
            if (! tags.isEmpty())
                setStatus("Please add a description before publishing so people can discover your preset.");
            else if (noDescription)
                setStatus("Please add tags and description before publishing so people can discover your preset.");
            else
                setStatus("Please add tags before publishing so people can discover your preset.");
            return false;
        }
    }
    setStatus({});

    // Name and artist lose their outer spaces while the description is kept as typed. The tags
    // become one string, so two tags A and B are stored as "A, B".
    const Metadata values { nameEdit->getText().trim(), description, tags.joinIntoString(", "),
                            authorEdit->getText().trim() };

    const int selected = controller.selectedIndex;
    // The selection may be negative or point past the end of the current results, so it is checked
    // before the index is converted to an unsigned type.
    if (selected < 0 || selected >= (int) controller.results.size())
        return false;
    // A copy: refreshing the results replaces the rows.
    const auto item = controller.results[(size_t) selected];

    if (item.isFactory)
    {
        // The existing override is read first and then changed, so that fields not set here keep
        // their values. The artist is not among those set; it is written only to user files.
        auto entry = Service::FactoryOverrideService::getOverride(item.overrideKey);
        entry.name = values.name;
        entry.description = values.description;
        entry.tags = values.tags;
        Service::FactoryOverrideService::setOverride(item.overrideKey, entry);
    }
    else if (! writeMetadata(item.file, values))
    {
        setStatus(kSaveFailed);
        return false;
    }

    // Invalidation comes first, so that the rows are not rebuilt while the index still counts its
    // old entry as valid. The owner is told last, when the new rows are in place.
    controller.index.invalidate(item.file);
    controller.recomputeResults();
    if (onSaved)
        onSaved();
    return true;
}

void PresetBrowserEditPane::resized()
{
    const int width = getWidth(), height = getHeight();
    // Works inside an 8-pixel margin, where a is the width and c the height still free. Space is
    // taken from the bottom up for the message strip and the buttons, then from the top down for
    // the fields; the description gets what is left. The jmin calls limit what each step takes
    // from c to what remains, so c never falls below 0.
    const int a = juce::jmax(0, width - 16);
    int c = juce::jmax(0, height - 16);

    // Publish mode reserves the strip, 32 pixels and a gap of 4, even with no message, so the
    // fields do not move when one appears. Otherwise the strip exists only while there is a
    // message.
    if (publishMode || statusMessage.isNotEmpty())
    {
        c -= juce::jmin(c, 32);
        c -= juce::jmin(c, 4);
    }

    const int bh = juce::jmin(c, 26);
    const int buttonY = 8 + c - bh;
    // Half the width less the 4-pixel gap, rounded down; Cancel takes the rest. At a = 400 both
    // are 198 wide, at 401 Cancel gets 199.
    const int s = juce::jmin((a - 4) / 2, a);
    const int g = juce::jmin(a - s, 4);
    saveButton->setBounds(8, buttonY, s, bh);
    cancelButton->setBounds(8 + s + g, buttonY, a - s - g, bh);
    c -= bh;
    c -= juce::jmin(c, 4);

    const int rh = juce::jmin(c, 26);
    // The two 6-pixel gaps come off before the split of 40, 30 and the remaining 30 percent. At a
    // = 400 the name is 155 wide, the artist 116 and the tags button 117, so rounding differences
    // end up in the last one and the row closes at the right margin.
    const int t = juce::jmin(juce::roundToInt((a - 12) * 0.4), a);
    nameEdit->setBounds(8, 8, t, rh);
    int rest = a - t;
    int gap = juce::jmin(rest, 6);
    rest -= gap;
    const int artistX = 8 + t + gap;
    const int artistWidth = juce::jmin(juce::roundToInt((a - 12) * 0.3), rest);
    authorEdit->setBounds(artistX, 8, artistWidth, rh);
    rest -= artistWidth;
    gap = juce::jmin(rest, 6);
    rest -= gap;
    tagsButton->setBounds(artistX + artistWidth + gap, 8, rest, rh);
    c -= rh;

    const int g2 = juce::jmin(c, 6);
    const int l = juce::jmin(c - g2, 14);
    // Leaves 6 pixels and a 14-pixel line for the caption above the editor. With a full 26-pixel
    // row it starts at 54, just where the caption painted at 40 ends.
    descEdit->setBounds(8, rh + g2 + l + 8, a, c - g2 - l);
}

void PresetBrowserEditPane::paint(juce::Graphics& g)
{
    const auto font = BrowserStyle::bodySmallFont();
    g.setFont(font);
    g.setColour(DesignTokens::Semantic::color().textSecondary);
    g.drawText("Description", 8, 40, juce::jmax(0, getWidth() - 16), 14, juce::Justification::centredLeft, true);

    if (statusMessage.isNotEmpty())
    {
        // Fills the strip reserved in resized. At a height of 216 the buttons end at 172, so the
        // message runs from 176 to 208, the 32 pixels set aside for its two lines at most.
        const int top = saveButton->getBottom() + 4;
        const int bottom = juce::jmax(0, getHeight() - 16) + 8;
        g.setColour(kMessageColour);
        g.drawFittedText(statusMessage, 8, top, juce::jmax(0, getWidth() - 16), juce::jmax(0, bottom - top),
                         juce::Justification::centredLeft, 2);
    }
}
} // namespace Gui
