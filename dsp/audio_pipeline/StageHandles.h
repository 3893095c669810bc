#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/StageTag.h"

#include <string>
#include <unordered_map>

namespace dsp_core::audio_pipeline
{
// Non-owning pointers to the stages by tag name, filled while the chain is built so the
// owner finds each stage after it moved into a container or wrapper.
class StageHandles
{
public:
    // Inserts or replaces the entry of the tag's name.
    void addHandle(StageTag tag, AudioProcessingStage* stage) { handles[stageTagToString(tag)] = stage; }

    // nullptr when nothing is registered under the name.
    AudioProcessingStage* find(const std::string& name) const
    {
        const auto it = handles.find(name);
        return it != handles.end() ? it->second : nullptr;
    }
    AudioProcessingStage* find(StageTag tag) const { return find(stageTagToString(tag)); }

    // The registered stage as its concrete class, or nullptr if missing or of another class.
    template <typename Stage>
    Stage* findAs(StageTag tag) const
    {
        return dynamic_cast<Stage*>(find(tag));
    }

    const std::unordered_map<std::string, AudioProcessingStage*>& getHandles() const noexcept { return handles; }

private:
    std::unordered_map<std::string, AudioProcessingStage*> handles;
};
} // namespace dsp_core::audio_pipeline
