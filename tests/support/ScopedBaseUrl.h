#pragma once

#include "services/community/KorvelCommunityClient.h"

#include <cstdlib>

namespace grs_test
{
/** Sets "KORVEL_BASE_URL" (or clears it, for a null text) for the life of the object. */
class ScopedBaseUrl
{
public:
    explicit ScopedBaseUrl(const char* url)
    {
        if (url != nullptr)
            ::setenv(Service::KorvelCommunityClient::kBaseUrlVariable, url, 1);
        else
            ::unsetenv(Service::KorvelCommunityClient::kBaseUrlVariable);
    }
    explicit ScopedBaseUrl(const juce::String& url) : ScopedBaseUrl(url.toRawUTF8()) {}
    ~ScopedBaseUrl() { ::unsetenv(Service::KorvelCommunityClient::kBaseUrlVariable); }

    ScopedBaseUrl(const ScopedBaseUrl&) = delete;
    ScopedBaseUrl& operator=(const ScopedBaseUrl&) = delete;
};
} // namespace grs_test
