#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The texts the browser's status line shows for publishing a preset.
namespace upload_status
{
inline const juce::String kNoValidPreset { "Upload failed: no valid local preset selected" };
inline const juce::String kAlreadyShared { "Already shared on Korvel Community" };
inline const juce::String kRateLimited { juce::String::fromUTF8(
    "Couldn't reach Korvel right now \xe2\x80\x94 please try again in a moment") };

// "Uploaded: " and the slug the service gave the preset.
juce::String uploaded(const juce::String& slug);

// What a failed upload shows, from the HTTP status and the failure message; nothing when the
// sign-in ended on the service's side: then the user signs in again and the upload repeats.
std::optional<juce::String> failure(int status, const juce::String& message);
} // namespace upload_status
