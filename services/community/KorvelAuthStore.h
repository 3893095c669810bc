#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "services/community/SecretStore.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace Service
{
/** Keeps the sign-in across editor windows and host restarts: the refresh token in the
    desktop secret service, the installation id and the user's public handle in the
    property file "korvel-auth". Built once per plug-in instance.

    Construction touches neither the secret service nor any file: both are read on first
    use, so a host scanning plug-ins or loading many instances pays nothing, and a locked
    keyring never prompts before an editor asks for the sign-in.

    The refresh token is written to the secret service and nowhere else. */
class KorvelAuthStore
{
public:
    static constexpr const char* kRefreshTokenKey = "refresh_token";
    static constexpr const char* kInstallationIdKey = "installation_id";
    static constexpr const char* kUserHandleKey = "user_handle";
    static constexpr const char* kOldBearerTokenKey = "bearer_token";

    /** Uses the desktop secret service. Never fails: a missing service only leaves the
        cached token empty once loaded. */
    KorvelAuthStore();
    /** Uses the given secret store; none means tokens are neither stored nor read. */
    explicit KorvelAuthStore(std::unique_ptr<SecretStore> secretStoreToUse);
    ~KorvelAuthStore();

    KorvelAuthStore(const KorvelAuthStore&) = delete;
    KorvelAuthStore& operator=(const KorvelAuthStore&) = delete;

    /** Caches the token and stores it in the secret service; an empty token removes the
        item instead. Any thread (the client's worker calls it when the token rotates). */
    void setRefreshToken(const juce::String& token);

    /** Local sign-out: removes the token and the user handle; keeps the installation id. */
    void clear();

    /** The cached refresh token; empty when signed out. Any thread. */
    juce::String getRefreshToken() const;

    /** The id of this installation: the one already given out, else the one in the
        property file, else a new random version-4 UUID that is written there. Message
        thread. */
    juce::String getOrCreateInstallationId();
    /** The id given out by getOrCreateInstallationId; nothing before that. */
    const std::optional<juce::String>& getInstallationId() const { return installationId; }

    /** The property file "korvel-auth". Message thread. */
    juce::PropertiesFile& getProperties();

    /** Whether the first use has read the store: until then any reader may wait for the
        secret service (a locked keyring can prompt), so the editor reads it first on the
        community worker and the message thread only once this holds. Any thread. */
    bool isLoaded() const noexcept { return loaded.load(std::memory_order_acquire); }

    /** Where and how the property file is kept. */
    static juce::PropertiesFile::Options propertyFileOptions();

private:
    // Opens the property file, drops the older entries and reads the cached token, once,
    // on whichever thread first uses the store.
    void ensureLoaded() const;
    void load() const;

    std::unique_ptr<SecretStore> secretStore;
    mutable std::once_flag loadOnce;
    mutable std::atomic<bool> loaded { false };
    // Filled in by the load, which a const reader may be the first to ask for.
    mutable std::unique_ptr<juce::PropertiesFile> properties;
    mutable juce::String refreshToken;
    std::optional<juce::String> installationId;
    // Orders the token's cache and keyring writes from the worker and the message thread.
    mutable std::mutex tokenLock;
};
} // namespace Service
