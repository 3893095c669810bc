#pragma once

#include <juce_core/juce_core.h>

#include "services/common/PresetType.h"

namespace Service
{
/** The curated tags offered for every preset kind. */
const juce::StringArray& communityCuratedTags();

/** Tags offered only for whole-plug-in presets. */
const juce::StringArray& grsOnlyCommunityTags();

/** Implicit tags that the metadata editor pre-selects for a whole preset without curated tags. */
const juce::StringArray& laneConfigSeedableTags();

/** The tags that library rows derive by themselves. */
const juce::StringArray& implicitTagNames();

/** The vocabulary of the metadata editor and the publishing dialog for a preset kind. */
juce::StringArray communityTagsForPresetType(PresetType type);
} // namespace Service
