// The device-code sign-in requests of the community client.
#include "services/community/KorvelCommunityClient.h"

#include "services/community/CommunityJson.h"
#include "services/community/CommunityReply.h"

#include <algorithm>

namespace Service
{
namespace
{
// Builds a JSON object whose members are all text; if a name is given twice, the later value
// replaces the earlier one.
juce::var makeObject(std::initializer_list<std::pair<const char*, juce::String>> members)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [name, value] : members)
        object->setProperty(name, value);
    // The var shares ownership by reference count, so the unique_ptr has to let go here; if both
    // owned the object, it would be deleted twice.
    return juce::var(object.release());
}

DeviceAuthPollResult::Status pollStatusFromWord(const juce::String& word)
{
    using Status = DeviceAuthPollResult::Status;
    // Compared exactly: the service writes these words in lower case.
    if (word == "pending")
        return Status::Pending;
    if (word == "approved")
        return Status::Approved;
    if (word == "expired")
        return Status::Expired;
    if (word == "denied")
        return Status::Denied;
    // Any other word ends here, the empty one and "Approved" with a capital included.
    return Status::Error;
}
} // namespace

void KorvelCommunityClient::startDeviceAuth(juce::String clientName,
                                            std::function<void(DeviceAuthStartResult)> callback)
{
    // The job holds the shared state and its own copies of the name and id, not the client object.
    queueRequest(
        [state = shared, clientName, id = installationId] {
        auto body = makeObject({ { "clientName", clientName } });
        // An empty id is left out of the body, not sent as an empty text.
        if (id.isNotEmpty())
            body.getDynamicObject()->setProperty("installationId", id);

        const auto response = state->send(state->makeJsonPost("/api/auth/device", body));

        DeviceAuthStartResult result;
        const auto reply = CommunityReply::read(response, result);
        // Valid JSON can also be an array or a bare value; the fields are read only from an object
        // and otherwise keep their defaults.
        if (reply && reply->isObject())
        {
            result.deviceCode = CommunityJson::text(*reply, "deviceCode");
            result.userCode = CommunityJson::text(*reply, "userCode");
            result.verificationUrl = CommunityJson::text(*reply, "verificationUrl");
            result.expiresIn = CommunityJson::int32(*reply, "expiresIn");
            // The wait between polls is at least 2 seconds: 0 or a negative number becomes 2,
            // while 5 stays 5.
            result.intervalSeconds = std::max(2, CommunityJson::int32(*reply, "intervalSeconds"));
        }
        return result;
        },
        std::move(callback));
}

// One call sends one poll; repeating it while the status is Pending is up to the caller.
void KorvelCommunityClient::pollDeviceAuth(juce::String deviceCode, std::function<void(DeviceAuthPollResult)> callback)
{
    queueRequest(
        [state = shared, deviceCode] {
        const auto response = state->send(
            state->makeJsonPost("/api/auth/device/poll", makeObject({ { "deviceCode", deviceCode } })));

        DeviceAuthPollResult result;
        // A refused poll is explained by its status alone.
        const auto reply = CommunityReply::read(response, result, { {} });
        if (! reply || ! reply->isObject())
            return result;

        result.status = pollStatusFromWord(CommunityJson::text(*reply, "status"));
        // Tokens are copied for an approved sign-in only, so with any other status they keep their
        // defaults.
        if (result.status == DeviceAuthPollResult::Status::Approved)
        {
            result.accessToken = CommunityJson::text(*reply, "accessToken");
            result.refreshToken = CommunityJson::text(*reply, "refreshToken");
            result.accessExpiresIn = CommunityJson::int32(*reply, "accessExpiresIn");
        }
        return result;
        },
        std::move(callback));
}
} // namespace Service
