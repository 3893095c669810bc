#pragma once

#include <juce_core/juce_core.h>

#include "services/community/ErrorType.h"

namespace Service
{
/** The reply to a preset download. */
struct CommunityDownloadResult
{
    /** The written file on success; empty otherwise. */
    juce::File file;
    /** The HTTP status; 0 when there was no reply. */
    int status = 0;
    /** Empty on success. */
    juce::String error;
    ErrorType errorType = ErrorType::None;
};
} // namespace Service
