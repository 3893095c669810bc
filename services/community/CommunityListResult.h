#pragma once

#include <vector>

#include "services/community/CommunityPreset.h"
#include "services/community/ErrorType.h"

namespace Service
{
/** The reply to a catalog listing: no rows on failure. */
struct CommunityListResult
{
    std::vector<CommunityPreset> presets;
    /** The HTTP status; 0 when no connection was made. */
    int status = 0;
    /** Empty on success. */
    juce::String error;
    ErrorType errorType = ErrorType::None;
};
} // namespace Service
