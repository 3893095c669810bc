#pragma once

#include <juce_core/juce_core.h>

#include "services/community/CommunityJson.h"
#include "services/community/ErrorType.h"
#include "services/community/HttpResponse.h"

#include <optional>

/** How the requests of the community client turn what happened into the status, error
    text and error kind of their result records, written once so that every request
    reports a failure alike. Records without an error kind (sign-in, profile) get the
    status and the text; the poll record keeps its status as httpStatus. */
namespace Service::CommunityReply
{
/** What explains a refused (non-2xx) reply. */
struct Refusal
{
    /** The members of a JSON object body tried in turn for the error text; with none
        the body is not read. Without a text: "HTTP " and the status. */
    juce::StringArray errorMembers { "error" };
    /** For requests that carry a token: the text of a 401, whatever the body says.
        Empty: a 401 is explained like any other status. */
    juce::String unauthorisedText {};
};

namespace detail
{
template <typename Result>
void setStatus(Result& result, int status)
{
    if constexpr (requires { result.httpStatus; })
        result.httpStatus = status;
    else
        result.status = status;
}
} // namespace detail

/** A failure: the record's error text and, where it has one, its error kind. */
template <typename Result>
void fail(Result& result, juce::String error, ErrorType kind)
{
    result.error = std::move(error);
    if constexpr (requires { result.errorType; })
        result.errorType = kind;
}

/** A refused reply: the status, the given text or else "HTTP " and the status, and the
    kind the status falls under. */
template <typename Result>
void failStatus(Result& result, int status, juce::String error = {})
{
    detail::setStatus(result, status);
    fail(result, error.isNotEmpty() ? std::move(error) : HttpResponse::statusText(status), errorTypeForStatus(status));
}

/** Reads a JSON reply into the record: its status and, when it failed, the error text
    and kind (a transport failure leaves the status at 0). Returns the body of a 2xx
    reply parsed as a JSON object (a void var when it is none), nothing after a failure. */
template <typename Result>
std::optional<juce::var> read(const HttpResponse& response, Result& result, const Refusal& refusal = {})
{
    if (response.isTransportFailure())
    {
        fail(result, response.error, ErrorType::Network);
        return std::nullopt;
    }

    if (HttpResponse::isSuccessStatus(response.status))
    {
        detail::setStatus(result, response.status);
        return CommunityJson::parseObject(response.body);
    }

    if (response.status == 401 && refusal.unauthorisedText.isNotEmpty())
    {
        failStatus(result, response.status, refusal.unauthorisedText);
        return std::nullopt;
    }

    juce::String error;
    if (! refusal.errorMembers.isEmpty())
    {
        const auto body = CommunityJson::parseObject(response.body);
        for (const auto& member : refusal.errorMembers)
            if (error.isEmpty())
                error = CommunityJson::text(body, member);
    }
    failStatus(result, response.status, std::move(error));
    return std::nullopt;
}
} // namespace Service::CommunityReply
