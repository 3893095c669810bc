#pragma once

#include <juce_core/juce_core.h>

#include "services/community/ErrorType.h"

namespace Service
{
/** The reply to a preset upload. */
struct CommunityUploadResult
{
    /** The key of the new catalog row; empty on failure. */
    juce::String slug;
    /** The HTTP status; 0 when no request was made or no connection. */
    int status = 0;
    /** Empty on success. */
    juce::String error;
    ErrorType errorType = ErrorType::None;
};
} // namespace Service
