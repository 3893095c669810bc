#pragma once

#include <juce_core/juce_core.h>

#include "services/community/ErrorType.h"

namespace Service
{
/** The reply to a preview fetch: the whole reply body in memory. */
struct CommunityFetchResult
{
    /** Empty on failure. */
    juce::MemoryBlock data;
    /** The HTTP status; 0 when there was no reply. */
    int status = 0;
    /** Empty on success. */
    juce::String error;
    ErrorType errorType = ErrorType::None;
};
} // namespace Service
