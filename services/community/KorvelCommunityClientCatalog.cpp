// The catalog requests of the community client: listing, profile, download, preview
// and publishing.
#include "services/community/KorvelCommunityClient.h"

#include "dsp/StateTreeReading.h"
#include "services/common/AtomicFileWriter.h"
#include "services/common/Utf8Text.h"
#include "services/community/CommunityJson.h"
#include "services/community/CommunityReply.h"
#include "services/community/DownloadFileName.h"
#include "services/community/HttpStream.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

namespace Service
{
namespace
{
constexpr int kDownloadTimeoutMs = 20000;
constexpr int kUploadTimeoutMs = 30000;
constexpr std::size_t kMaxUploadReplyBytes = 2097152;
constexpr std::size_t kChunkBytes = 65536;

const juce::String kMalformedResponse { "Malformed response" };
const juce::String kFileNotFound { "File not found" };
const juce::String kCouldNotRead { "Could not read file" };
const juce::String kCouldNotWrite { "Could not write file to disk" };
const juce::String kCouldNotCreateFolder { "Could not create target directory: " };
const juce::String kDownloadTooLarge { "Download exceeds the size limit" };
const juce::String kDownloadEmpty { "Downloaded file is empty" };
const juce::String kUnsafeFileName { "Unsafe file name" };
const juce::String kUnsafeRedirect { "Redirected to an address that is not secure" };
constexpr int kMaxDownloadRedirects = 5;

CommunityPreset readPreset(const juce::var& element)
{
    CommunityPreset preset;
    if (! element.isObject())
        return preset;

    preset.slug = CommunityJson::text(element, "slug");
    preset.title = CommunityJson::text(element, "title");
    preset.description = CommunityJson::text(element, "description");
    preset.author = CommunityJson::text(element, "author");
    preset.type = CommunityJson::text(element, "type");
    preset.createdAt = CommunityJson::text(element, "createdAt");
    preset.updatedAt = CommunityJson::text(element, "updatedAt");
    preset.fileSize = CommunityJson::int32(element, "fileSize");
    preset.downloadCount = CommunityJson::int32(element, "downloadCount");

    const auto status = CommunityJson::text(element, "status");
    if (status.isNotEmpty())
        preset.status = status;

    if (const auto* tags = element.getProperty("tags", {}).getArray())
        for (const auto& tag : *tags)
            preset.tags.add(dsp_core::state_tree::textOf(tag));
    return preset;
}

/** The value of a response header, its name matched without regard to case; the
    values of a header that came more than once are joined with ",". */
juce::String headerValue(const juce::StringPairArray& headers, const juce::String& name)
{
    juce::StringArray values;
    for (int i = 0; i < headers.size(); ++i)
        if (headers.getAllKeys()[i].equalsIgnoreCase(name))
            values.add(headers.getAllValues()[i]);
    return values.joinIntoString(",");
}

/** A quote or a line break in a local file name must not end the part's header line:
    they and the other control characters are percent-escaped, as browsers do. */
juce::String escapeMultipartFileName(const juce::String& name)
{
    juce::String escaped;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"' || c < 0x20 || c == 0x7f)
            escaped << "%" << juce::String::toHexString((int) c).paddedLeft('0', 2).toUpperCase();
        else
            escaped += juce::String::charToString(c);
    }
    return escaped;
}

/** The tags text as the service wants it: a JSON array of the trimmed, non-empty
    comma-separated pieces (a comma inside double quotes does not split). */
juce::String tagsAsJson(const juce::String& tags)
{
    juce::StringArray pieces;
    pieces.addTokens(tags, ",", "\"");
    juce::Array<juce::var> array;
    for (const auto& piece : pieces)
        if (const auto trimmed = piece.trim(); trimmed.isNotEmpty())
            array.add(trimmed);
    return juce::JSON::toString(juce::var(array), true);
}

/** What the download endpoint answered before its body is read. */
struct DownloadReply
{
    std::unique_ptr<HttpStream> stream;
    /** As the service named it (or the slug with the fallback extension). */
    juce::String fileName;
    /** -1 when the reply does not say. */
    juce::int64 contentLength = -1;
};

/** Reads the rest of the body in chunks into `sink` (which returns false to stop).
    False after a failure, which is then in the result. */
template <typename Result>
bool readCappedBody(DownloadReply& reply, std::size_t maxBytes,
                    const std::function<bool(const void*, std::size_t)>& sink, Result& result)
{
    std::size_t total = 0;
    for (;;)
    {
        juce::MemoryBlock chunk;
        if (! reply.stream->readBody(chunk, kChunkBytes))
        {
            CommunityReply::fail(result, HttpResponse::kNetworkError, ErrorType::Network);
            return false;
        }
        if (chunk.isEmpty())
            break;

        total += chunk.getSize();
        if (total > maxBytes)
        {
            CommunityReply::fail(result, kDownloadTooLarge, ErrorType::Other);
            return false;
        }
        if (! sink(chunk.getData(), chunk.getSize()))
        {
            CommunityReply::fail(result, kCouldNotWrite, ErrorType::Other);
            return false;
        }
    }

    // A connection that broke off early reads like the end of the body.
    if (reply.contentLength >= 0 && (juce::int64) total != reply.contentLength)
    {
        CommunityReply::fail(result, HttpResponse::kNetworkError, ErrorType::Network);
        return false;
    }
    return true;
}
} // namespace

//==============================================================================
juce::String KorvelCommunityClient::escapeUrlValue(const juce::String& value)
{
    juce::String escaped;
    const auto* bytes = value.toRawUTF8();
    for (std::size_t i = 0, n = value.getNumBytesAsUTF8(); i < n; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                          || c == '-' || c == '.' || c == '~' || c == '(' || c == ')';
        if (keep)
            escaped += (char) c;
        else
            escaped << "%" << juce::String::toHexString((int) c).paddedLeft('0', 2).toUpperCase();
    }
    return escaped;
}

namespace
{
juce::String listingUrl(const juce::String& baseUrl, const KorvelCommunityClient::ListQuery& query)
{
    juce::String url = baseUrl + "/api/community/presets";
    url << "?sort=" << KorvelCommunityClient::escapeUrlValue(query.sort) << "&limit=" << query.limit
        << "&offset=" << query.offset;
    if (query.type.isNotEmpty())
        url << "&type=" << KorvelCommunityClient::escapeUrlValue(query.type);
    if (query.q.isNotEmpty())
        url << "&q=" << KorvelCommunityClient::escapeUrlValue(query.q);
    for (const auto& tag : query.tags)
        url << "&tag=" << KorvelCommunityClient::escapeUrlValue(tag);
    if (query.since.isNotEmpty())
        url << "&since=" << KorvelCommunityClient::escapeUrlValue(query.since);
    return url;
}

} // namespace

CommunityListResult KorvelCommunityClient::Shared::fetchPresetsSync(const ListQuery& query)
{
    HttpRequest request;
    request.url = listingUrl(baseUrl, query);
    request.timeoutMs = kRequestTimeoutMs;

    CommunityListResult result;
    const auto reply = CommunityReply::read(send(request), result);
    if (! reply)
        return result;

    const auto* presets = reply->getProperty("presets", {}).getArray();
    if (presets == nullptr)
    {
        CommunityReply::fail(result, kMalformedResponse, ErrorType::Other);
        return result;
    }

    result.presets.reserve((std::size_t) presets->size());
    for (const auto& element : *presets)
        result.presets.push_back(readPreset(element));
    return result;
}

void KorvelCommunityClient::listPresets(ListQuery query, std::function<void(CommunityListResult)> callback)
{
    queueRequest([state = shared, query] { return state->fetchPresetsSync(query); }, std::move(callback));
}

void KorvelCommunityClient::paginatedListPresets(ListQuery query, std::function<void(CommunityListResult)> callback)
{
    queueRequest(
        [state = shared, query] {
        auto page = query;
        page.offset = 0;
        // A page size below 1 would never move the offset.
        const auto pageSize = std::max(1, query.limit);
        page.limit = pageSize;

        CommunityListResult combined;
        std::set<juce::String> seenSlugs;

        // A service that ignores the offset (or answers every page in full) must not
        // hold the worker forever: paging also ends at a page that brings no row not
        // seen before, at the page cap, and when the client closes.
        const auto pageCap = state->getMaxListingPages();
        for (int pageIndex = 0; pageIndex < pageCap && ! state->isClosing(); ++pageIndex)
        {
            auto result = state->fetchPresetsSync(page);
            if (result.error.isNotEmpty())
            {
                result.presets.clear();
                return result;
            }

            combined.status = result.status;
            const auto pageRows = result.presets.size();

            bool broughtNew = false;
            for (const auto& preset : result.presets)
                if (seenSlugs.insert(preset.slug).second)
                    broughtNew = true;
            if (! broughtNew && pageRows > 0)
                break;

            for (auto& preset : result.presets)
                combined.presets.push_back(std::move(preset));

            if (pageRows < (std::size_t) pageSize || page.offset > std::numeric_limits<int>::max() - pageSize)
                break;
            page.offset += pageSize;
        }
        return combined;
        },
        std::move(callback));
}

void KorvelCommunityClient::fetchProfile(std::function<void(ProfileResult)> callback)
{
    queueRequest(
        [state = shared] {
        ProfileResult result;
        if (state->currentAccessToken().isEmpty() && state->currentRefreshToken().isEmpty())
        {
            CommunityReply::fail(result, kNotSignedIn, ErrorType::Other);
            return result;
        }

        const auto response = state->performAuthedWithRetry([&state](const juce::String& token) {
            HttpRequest request;
            request.url = state->getBaseUrl() + "/api/me";
            request.bearerToken = token;
            request.timeoutMs = kRequestTimeoutMs;
            return state->send(request);
        });

        if (const auto reply = CommunityReply::read(response, result,
                                                    { { "errorCode", "error" }, state->unauthorisedErrorText() }))
            result.handle = CommunityJson::text(*reply, "handle");
        return result;
        },
        std::move(callback));
}

//==============================================================================
namespace
{
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** A redirect's Location resolved against the address that sent it: an absolute address as
    it stands, a path from the root on the same scheme and host; empty for anything else. */
juce::String redirectTarget(const juce::String& from, const juce::String& location)
{
    const auto trimmed = location.trim();
    if (trimmed.startsWith("//"))
        return {};
    if (trimmed.startsWithChar('/'))
    {
        // Only the origin is read: the framework's parsing of an address also splits its query
        // into parameters, in time quadratic in its length (a long hostile Location held the
        // worker for seconds at the next hop).
        const auto end = from.indexOfAnyOf("?#");
        const auto origin = juce::URL::createWithoutParsing(end >= 0 ? from.substring(0, end) : from);
        const auto port = origin.getPort();
        return origin.getScheme() + "://" + origin.getDomain() + (port > 0 ? ":" + juce::String(port) : "") + trimmed;
    }
    return trimmed;
}

/** Connects to the download endpoint; a failure goes into the result. */
template <typename Result>
DownloadReply openDownload(KorvelCommunityClient::Shared& client, const juce::String& slug,
                           const juce::String& fallbackExtension, Result& result)
{
    DownloadReply reply;
    auto address = client.getBaseUrl() + "/api/download/" + KorvelCommunityClient::escapeUrlValue(slug);

    // The bytes end up in a folder the library scans: redirects are followed here, one at a
    // time, and only to https (or to this machine), never to plain http or another scheme.
    int status = 0;
    for (int hop = 0;; ++hop)
    {
        reply.stream = client.openStream(juce::URL::createWithoutParsing(address), false);
        if (reply.stream == nullptr || client.isClosing()
            || ! reply.stream->withConnectionTimeout(kDownloadTimeoutMs).withNumRedirectsToFollow(0).connect())
        {
            CommunityReply::fail(result, HttpResponse::kNetworkError, ErrorType::Network);
            return reply;
        }

        status = reply.stream->getStatusCode();
        if (! isRedirectStatus(status))
            break;
        const auto location = redirectTarget(address, headerValue(reply.stream->getResponseHeaders(), "Location"));
        if (hop >= kMaxDownloadRedirects || ! KorvelCommunityClient::isAcceptableBaseUrl(location))
        {
            CommunityReply::fail(result, kUnsafeRedirect, ErrorType::Other);
            return reply;
        }
        address = location;
    }

    // A refusal is explained by its status alone: the body is not read.
    if (! HttpResponse::isSuccessStatus(status))
    {
        CommunityReply::failStatus(result, status);
        return reply;
    }
    result.status = status;

    const auto headers = reply.stream->getResponseHeaders();
    reply.fileName = DownloadFileName::fromContentDisposition(headerValue(headers, "Content-Disposition"));
    if (reply.fileName.isEmpty())
        reply.fileName = DownloadFileName::fallbackName(slug, fallbackExtension);

    const auto length = headerValue(headers, "Content-Length").trim();
    if (length.isNotEmpty() && length.containsOnly("0123456789"))
        reply.contentLength = length.getLargeIntValue();

    if (reply.contentLength > (juce::int64) KorvelCommunityClient::kMaxDownloadBytes)
        CommunityReply::fail(result, kDownloadTooLarge, ErrorType::Other);
    return reply;
}
} // namespace

void KorvelCommunityClient::fetchPresetBytes(juce::String slug, std::function<void(CommunityFetchResult)> callback)
{
    queueRequest(
        [state = shared, slug] {
        CommunityFetchResult result;
        auto reply = openDownload(*state, slug, {}, result);
        if (result.error.isNotEmpty())
            return result;

        bool complete;
        {
            // Scoped: the stream sets the block's size once more when it goes.
            juce::MemoryOutputStream out(result.data, false);
            const auto sink = [&out](const void* data, std::size_t size) { return out.write(data, size); };
            complete = readCappedBody(reply, kMaxDownloadBytes, sink, result);
        }

        if (! complete)
            result.data.reset();
        return result;
        },
        std::move(callback));
}

void KorvelCommunityClient::downloadPreset(juce::String slug, juce::File targetFolder, juce::String fallbackExtension,
                                           std::function<void(CommunityDownloadResult)> callback)
{
    queueRequest(
        [state = shared, slug, targetFolder, fallbackExtension] {
        CommunityDownloadResult result;
        if (! targetFolder.isDirectory())
        {
            if (const auto created = targetFolder.createDirectory(); created.failed() || ! targetFolder.isDirectory())
            {
                CommunityReply::fail(result, kCouldNotCreateFolder + created.getErrorMessage(), ErrorType::Other);
                return result;
            }
        }

        auto reply = openDownload(*state, slug, fallbackExtension, result);
        if (result.error.isNotEmpty())
            return result;

        // The name comes from the service: only a bare, bounded name with the expected
        // extension is used, and only directly inside the target folder.
        const auto name = DownloadFileName::makeSafe(reply.fileName, slug, fallbackExtension);
        auto target = targetFolder.getChildFile(name);
        if (target.exists())
            target = target.getNonexistentSibling(true);
        if (target.getParentDirectory() != targetFolder || ! target.isAChildOf(targetFolder))
        {
            CommunityReply::fail(result, kUnsafeFileName, ErrorType::Other);
            return result;
        }

        std::size_t written = 0;
        // Streamed into a temporary sibling that replaces the target only when complete:
        // a failed download leaves no file.
        const auto replaced = AtomicFileWriter::replaceViaTmpSibling(target, [&](juce::OutputStream& out) {
            const auto sink = [&](const void* data, std::size_t size) {
                written += size;
                return out.write(data, size);
            };
            if (! readCappedBody(reply, kMaxDownloadBytes, sink, result))
                return false;
            if (written == 0)
            {
                CommunityReply::fail(result, kDownloadEmpty, ErrorType::Other);
                return false;
            }
            return true;
        });

        if (! replaced)
        {
            // Nothing in the body failed: the file itself could not be written or moved into place.
            if (result.error.isEmpty())
                CommunityReply::fail(result, kCouldNotWrite, ErrorType::Other);
            return result;
        }

        result.file = target;
        return result;
        },
        std::move(callback));
}

//==============================================================================
namespace
{
HttpResponse sendUploadRequest(KorvelCommunityClient::Shared& client, const juce::File& file, const juce::MemoryBlock& bytes,
                               const juce::String& title, const juce::String& description, const juce::String& tags,
                               const juce::String& type, const juce::String& accessToken)
{
    // The framework writes the multipart body: the text fields in the order added,
    // then the file part.
    const auto url = juce::URL::createWithoutParsing(client.getBaseUrl() + "/api/upload")
                         .withParameter("title", title)
                         .withParameter("description", description)
                         .withParameter("tags", tagsAsJson(tags))
                         .withParameter("type", type)
                         .withDataToUpload("file", escapeMultipartFileName(file.getFileName()), bytes,
                                           "application/octet-stream");

    const auto stream = client.openStream(url, true);
    if (stream == nullptr)
        return HttpResponse::networkError();
    // Redirects are not followed: the token must go to the checked address only.
    stream->withExtraHeaders("Authorization: Bearer " + accessToken)
        .withConnectionTimeout(kUploadTimeoutMs)
        .withNumRedirectsToFollow(0);

    if (client.isClosing() || ! stream->connect())
        return HttpResponse::networkError();

    HttpResponse response;
    response.status = stream->getStatusCode();
    juce::MemoryBlock body;
    if (! stream->readBody(body, kMaxUploadReplyBytes))
        return HttpResponse::networkError();
    response.body = Utf8Text::fromBytes(body.getData(), body.getSize());
    return response;
}
} // namespace

void KorvelCommunityClient::uploadPreset(juce::File file, juce::String title, juce::String description,
                                         juce::String tags, juce::String type,
                                         std::function<void(CommunityUploadResult)> callback)
{
    queueRequest(
        [state = shared, file, title, description, tags, type] {
        CommunityUploadResult result;
        if (state->currentAccessToken().isEmpty() && state->currentRefreshToken().isEmpty())
        {
            CommunityReply::fail(result, kNotSignedIn, ErrorType::Other);
            return result;
        }
        if (! file.existsAsFile())
        {
            CommunityReply::fail(result, kFileNotFound, ErrorType::Other);
            return result;
        }

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData(bytes))
        {
            CommunityReply::fail(result, kCouldNotRead, ErrorType::Other);
            return result;
        }

        const auto response = state->performAuthedWithRetry([&](const juce::String& token) {
            return sendUploadRequest(*state, file, bytes, title, description, tags, type, token);
        });

        if (const auto reply = CommunityReply::read(response, result, { { "error" }, state->unauthorisedErrorText() }))
            result.slug = CommunityJson::text(*reply, "slug");
        return result;
        },
        std::move(callback));
}
} // namespace Service
