/*
 * Splits the sign-in between two places: the refresh token lives in the secret store with a cached
 * copy in memory, the installation id and user handle in a property file. Both are read by one
 * lazy load, which also moves or removes entries in older layouts. Methods that need either place
 * call ensureLoaded first, and may therefore block on the secret service. After the load,
 * tokenLock guards the cached token and its stored item, but not the property file.
 */
#include "services/community/KorvelAuthStore.h"

#include "services/common/PropertyFiles.h"

#include <libsecret/secret.h>

namespace Service
{
namespace
{
constexpr const char* kSchemaName = "com.korvel.auth";

const SecretSchema& korvelSchema()
{
    // Built once, on first use. The entry with a null name ends the attribute list.
    static const SecretSchema schema = [] {
        SecretSchema s {};
        s.name = kSchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        s.attributes[1] = { "key", SECRET_SCHEMA_ATTRIBUTE_STRING };
        s.attributes[2] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        return s;
    }();
    return schema;
}

/** The desktop secret service through libsecret's synchronous password calls. Every
    item carries "service" = "com.korvel.auth" and "key" = the store key. */
class LibsecretSecretStore final : public SecretStore
{
public:
    bool store(const juce::String& key, const juce::String& value) override
    {
        GError* error = nullptr;
        const auto label = "Korvel: " + key;
        // The trailing arguments are attribute name and value pairs closed by a null pointer. An
        // item with the same attributes is replaced, so each key holds one value.
        const auto stored = secret_password_store_sync(&korvelSchema(), SECRET_COLLECTION_DEFAULT, label.toRawUTF8(),
                                                       value.toRawUTF8(), nullptr, &error, "service", kSchemaName,
                                                       "key", key.toRawUTF8(), nullptr);
        if (error != nullptr)
        {
            g_error_free(error);
            return false;
        }
        return stored != FALSE;
    }

    std::optional<juce::String> retrieve(const juce::String& key) override
    {
        GError* error = nullptr;
        gchar* password = secret_password_lookup_sync(&korvelSchema(), nullptr, &error, "service", kSchemaName, "key",
                                                      key.toRawUTF8(), nullptr);
        if (error != nullptr)
        {
            g_error_free(error);
            if (password != nullptr)
                secret_password_free(password);
            return std::nullopt;
        }
        // Null without an error means that no item matches; callers get the same empty result as
        // for a failed lookup.
        if (password == nullptr)
            return std::nullopt;

        // Copies the text, so the library's buffer can be freed before returning.
        auto value = juce::String::fromUTF8(password);
        secret_password_free(password);
        return value;
    }

    bool remove(const juce::String& key) override
    {
        GError* error = nullptr;
        const auto removed = secret_password_clear_sync(&korvelSchema(), nullptr, &error, "service", kSchemaName, "key",
                                                        key.toRawUTF8(), nullptr);
        if (error != nullptr)
        {
            g_error_free(error);
            return removed != FALSE;
        }
        // Without an error the call succeeds even if nothing matched: the item is absent either
        // way.
        return true;
    }
};
} // namespace

juce::PropertiesFile::Options KorvelAuthStore::propertyFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "korvel-auth";
    options.folderName = "Korvel";
    options.filenameSuffix = ".xml";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    // The framework would write a change about a second later; the methods here call save() so
    // that theirs reach the disk at once.
    options.millisecondsBeforeSaving = 1000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

KorvelAuthStore::KorvelAuthStore() : KorvelAuthStore(std::make_unique<LibsecretSecretStore>()) {}

KorvelAuthStore::KorvelAuthStore(std::unique_ptr<SecretStore> secretStoreToUse)
    : secretStore(std::move(secretStoreToUse))
{
}

KorvelAuthStore::~KorvelAuthStore() = default;

void KorvelAuthStore::ensureLoaded() const
{
    // Threads that arrive during the load wait here until it ends. The release store pairs with
    // the acquire in isLoaded, so a thread that sees true also sees what the load filled in.
    std::call_once(loadOnce, [this] {
        load();
        loaded.store(true, std::memory_order_release);
    });
}

void KorvelAuthStore::load() const
{
    properties = PropertyFiles::open(propertyFileOptions());

    // An older version kept a token in the plain file: it must not stay there.
    if (properties->containsKey(kOldBearerTokenKey))
    {
        properties->removeValue(kOldBearerTokenKey);
        properties->save();
    }

    if (secretStore == nullptr)
        return;

    // An older version kept the installation id in the keyring.
    if (! properties->containsKey(kInstallationIdKey))
    {
        const auto oldId = secretStore->retrieve(kInstallationIdKey);
        if (oldId.has_value() && oldId->isNotEmpty())
        {
            properties->setValue(kInstallationIdKey, *oldId);
            properties->save();
        }
    }
    // Runs even when the file already had an id: the file's id wins and the keyring's is dropped.
    // An id taken over above has been saved by this point.
    secretStore->remove(kInstallationIdKey);

    // A missing item and a failed lookup both leave the cache empty, which reads as signed out.
    refreshToken = secretStore->retrieve(kRefreshTokenKey).value_or(juce::String());
}

void KorvelAuthStore::setRefreshToken(const juce::String& token)
{
    if (secretStore == nullptr)
        return;

    // Must come before the assignment: a load running later would overwrite the new token with the
    // stored one.
    ensureLoaded();
    // One lock spans the cache and the keyring write, so two threads setting different tokens
    // cannot leave the cache with one and the keyring with the other.
    const std::lock_guard<std::mutex> lock(tokenLock);
    refreshToken = token;
    if (token.isNotEmpty())
        secretStore->store(kRefreshTokenKey, token);
    else
        secretStore->remove(kRefreshTokenKey);
}

void KorvelAuthStore::clear()
{
    ensureLoaded();
    {
        // Held for the token alone and released before the property file is written.
        const std::lock_guard<std::mutex> lock(tokenLock);
        if (secretStore != nullptr)
            secretStore->remove(kRefreshTokenKey);
        refreshToken = {};
    }

    properties->removeValue(kUserHandleKey);
    properties->save();
}

juce::String KorvelAuthStore::getRefreshToken() const
{
    ensureLoaded();
    const std::lock_guard<std::mutex> lock(tokenLock);
    return refreshToken;
}

juce::PropertiesFile& KorvelAuthStore::getProperties()
{
    ensureLoaded();
    return *properties;
}

juce::String KorvelAuthStore::getOrCreateInstallationId()
{
    ensureLoaded();
    // Once given out, the id stays fixed for this object, even if the property file changes later.
    if (installationId.has_value())
        return *installationId;

    auto id = properties->getValue(kInstallationIdKey);
    if (id.isEmpty())
    {
        // Version 4: random, written dashed and in lower case.
        id = juce::Uuid().toDashedString();
        properties->setValue(kInstallationIdKey, id);
        properties->save();
    }

    installationId = id;
    return id;
}
} // namespace Service
