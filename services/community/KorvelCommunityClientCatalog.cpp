// The catalog requests of the community client: listing, profile, download, preview
// and publishing.
#include "services/community/KorvelCommunityClient.h"

#include "services/common/AtomicFileWriter.h"
#include "services/community/CommunityJson.h"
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
            preset.tags.add(tag.toString());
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
    int status = 0;
    juce::String error;
    ErrorType errorType = ErrorType::None;
    /** As the service named it (or the slug with the fallback extension). */
    juce::String fileName;
    /** -1 when the reply does not say. */
    juce::int64 contentLength = -1;
};

/** Reads the rest of the body in chunks into `sink` (which returns false to stop).
    Fails with the kind and text of what stopped it. */
struct BodyReadOutcome
{
    bool ok = false;
    juce::String error;
    ErrorType errorType = ErrorType::None;
};

BodyReadOutcome readCappedBody(DownloadReply& reply, std::size_t maxBytes,
                               const std::function<bool(const void*, std::size_t)>& sink)
{
    std::size_t total = 0;
    for (;;)
    {
        juce::MemoryBlock chunk;
        if (! reply.stream->readBody(chunk, kChunkBytes))
            return { false, HttpResponse::kNetworkError, ErrorType::Network };
        if (chunk.isEmpty())
            break;

        total += chunk.getSize();
        if (total > maxBytes)
            return { false, kDownloadTooLarge, ErrorType::Other };
        if (! sink(chunk.getData(), chunk.getSize()))
            return { false, kCouldNotWrite, ErrorType::Other };
    }

    // A connection that broke off early reads like the end of the body.
    if (reply.contentLength >= 0 && (juce::int64) total != reply.contentLength)
        return { false, HttpResponse::kNetworkError, ErrorType::Network };
    return { true, {}, ErrorType::None };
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
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                          || c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')';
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
    url << "?sort=" << KorvelCommunityClient::escapeUrlValue(query.sort) << "&limit=" << query.limit << "&offset=" << query.offset;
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

CommunityListResult KorvelCommunityClient::fetchPresetsSync(const ListQuery& query)
{
    HttpRequest request;
    request.url = listingUrl(baseUrl, query);
    request.timeoutMs = kRequestTimeoutMs;
    const auto response = send(request);

    CommunityListResult result;
    if (response.isTransportFailure())
    {
        result.error = response.error;
        result.errorType = ErrorType::Network;
        return result;
    }

    result.status = response.status;
    const auto reply = CommunityJson::parseObject(response.body);

    if (! HttpResponse::isSuccessStatus(response.status))
    {
        result.error = CommunityJson::text(reply, "error");
        if (result.error.isEmpty())
            result.error = HttpResponse::statusText(response.status);
        result.errorType = errorTypeForStatus(response.status);
        return result;
    }

    const auto* presets = reply.getProperty("presets", {}).getArray();
    if (presets == nullptr)
    {
        result.error = kMalformedResponse;
        result.errorType = ErrorType::Other;
        return result;
    }

    result.presets.reserve((std::size_t) presets->size());
    for (const auto& element : *presets)
        result.presets.push_back(readPreset(element));
    return result;
}

void KorvelCommunityClient::listPresets(ListQuery query, std::function<void(CommunityListResult)> callback)
{
    queueRequest([this, query] { return fetchPresetsSync(query); }, std::move(callback));
}

void KorvelCommunityClient::paginatedListPresets(ListQuery query, std::function<void(CommunityListResult)> callback)
{
    queueRequest([this, query]
    {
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
        const auto pageCap = maxListingPages.load();
        for (int pageIndex = 0; pageIndex < pageCap && ! isClosing(); ++pageIndex)
        {
            auto result = fetchPresetsSync(page);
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
    queueRequest([this]
    {
        ProfileResult result;
        if (currentAccessToken().isEmpty() && currentRefreshToken().isEmpty())
        {
            result.error = kNotSignedIn;
            return result;
        }

        const auto response = performAuthedWithRetry([this](const juce::String& token)
        {
            HttpRequest request;
            request.url = baseUrl + "/api/me";
            request.bearerToken = token;
            request.timeoutMs = kRequestTimeoutMs;
            return send(request);
        });

        if (response.isTransportFailure())
        {
            result.error = response.error;
            return result;
        }

        result.status = response.status;
        const auto reply = CommunityJson::parseObject(response.body);
        if (HttpResponse::isSuccessStatus(response.status))
        {
            result.handle = CommunityJson::text(reply, "handle");
        }
        else if (response.status == 401)
        {
            result.error = unauthorisedErrorText();
        }
        else
        {
            result.error = CommunityJson::text(reply, "errorCode");
            if (result.error.isEmpty())
                result.error = CommunityJson::text(reply, "error");
            if (result.error.isEmpty())
                result.error = HttpResponse::statusText(response.status);
        }
        return result;
    },
    std::move(callback));
}

//==============================================================================
namespace
{
DownloadReply openDownload(KorvelCommunityClient& client, const juce::String& slug, const juce::String& fallbackExtension)
{
    DownloadReply reply;
    const auto url = juce::URL::createWithoutParsing(client.getBaseUrl() + "/api/download/"
                                                     + KorvelCommunityClient::escapeUrlValue(slug));
    reply.stream = std::make_unique<HttpStream>(url, false, client.ownConnections());
    reply.stream->withConnectionTimeout(kDownloadTimeoutMs);

    if (client.isClosing() || ! reply.stream->connect())
    {
        reply.error = HttpResponse::kNetworkError;
        reply.errorType = ErrorType::Network;
        return reply;
    }

    reply.status = reply.stream->getStatusCode();
    if (! HttpResponse::isSuccessStatus(reply.status))
    {
        reply.error = HttpResponse::statusText(reply.status);
        reply.errorType = errorTypeForStatus(reply.status);
        return reply;
    }

    const auto headers = reply.stream->getResponseHeaders();
    reply.fileName = DownloadFileName::fromContentDisposition(headerValue(headers, "Content-Disposition"));
    if (reply.fileName.isEmpty())
        reply.fileName = DownloadFileName::fallbackName(slug, fallbackExtension);

    const auto length = headerValue(headers, "Content-Length").trim();
    if (length.isNotEmpty() && length.containsOnly("0123456789"))
        reply.contentLength = length.getLargeIntValue();

    if (reply.contentLength > (juce::int64) KorvelCommunityClient::kMaxDownloadBytes)
    {
        reply.error = kDownloadTooLarge;
        reply.errorType = ErrorType::Other;
    }
    return reply;
}
} // namespace

void KorvelCommunityClient::fetchPresetBytes(juce::String slug, std::function<void(CommunityFetchResult)> callback)
{
    queueRequest([this, slug]
    {
        CommunityFetchResult result;
        auto reply = openDownload(*this, slug, {});
        result.status = reply.status;
        result.error = reply.error;
        result.errorType = reply.errorType;
        if (result.error.isNotEmpty())
            return result;

        BodyReadOutcome outcome;
        {
            // Scoped: the stream sets the block's size once more when it goes.
            juce::MemoryOutputStream out(result.data, false);
            outcome = readCappedBody(reply, kMaxDownloadBytes, [&out](const void* data, std::size_t size)
            {
                return out.write(data, size);
            });
        }

        if (! outcome.ok)
        {
            result.data.reset();
            result.error = outcome.error;
            result.errorType = outcome.errorType;
        }
        return result;
    },
    std::move(callback));
}

void KorvelCommunityClient::downloadPreset(juce::String slug, juce::File targetFolder, juce::String fallbackExtension,
                                           std::function<void(CommunityDownloadResult)> callback)
{
    queueRequest([this, slug, targetFolder, fallbackExtension]
    {
        CommunityDownloadResult result;
        if (! targetFolder.isDirectory())
        {
            if (const auto created = targetFolder.createDirectory(); created.failed() || ! targetFolder.isDirectory())
            {
                result.error = kCouldNotCreateFolder + created.getErrorMessage();
                result.errorType = ErrorType::Other;
                return result;
            }
        }

        auto reply = openDownload(*this, slug, fallbackExtension);
        result.status = reply.status;
        result.error = reply.error;
        result.errorType = reply.errorType;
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
            result.error = kUnsafeFileName;
            result.errorType = ErrorType::Other;
            return result;
        }

        BodyReadOutcome outcome;
        std::size_t written = 0;
        // Streamed into a temporary sibling that replaces the target only when complete:
        // a failed download leaves no file.
        const auto replaced = AtomicFileWriter::replaceViaTmpSibling(target, [&](juce::OutputStream& out)
        {
            outcome = readCappedBody(reply, kMaxDownloadBytes, [&](const void* data, std::size_t size)
            {
                written += size;
                return out.write(data, size);
            });
            if (outcome.ok && written == 0)
                outcome = { false, kDownloadEmpty, ErrorType::Other };
            return outcome.ok;
        });

        if (! replaced)
        {
            result.error = outcome.ok || outcome.error.isEmpty() ? kCouldNotWrite : outcome.error;
            result.errorType = outcome.ok || outcome.error.isEmpty() ? ErrorType::Other : outcome.errorType;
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
HttpResponse sendUploadRequest(KorvelCommunityClient& client, const juce::File& file, const juce::MemoryBlock& bytes,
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

    HttpStream stream(url, true, client.ownConnections());
    // Redirects are not followed: the token must go to the checked address only.
    stream.withExtraHeaders("Authorization: Bearer " + accessToken)
        .withConnectionTimeout(kUploadTimeoutMs)
        .withNumRedirectsToFollow(0);

    if (client.isClosing() || ! stream.connect())
        return HttpResponse::networkError();

    HttpResponse response;
    response.status = stream.getStatusCode();
    juce::MemoryBlock body;
    if (! stream.readBody(body, kMaxUploadReplyBytes))
        return HttpResponse::networkError();
    response.body = juce::String::fromUTF8(static_cast<const char*>(body.getData()), (int) body.getSize());
    return response;
}
} // namespace

void KorvelCommunityClient::uploadPreset(juce::File file, juce::String title, juce::String description,
                                         juce::String tags, juce::String type,
                                         std::function<void(CommunityUploadResult)> callback)
{
    queueRequest([this, file, title, description, tags, type]
    {
        CommunityUploadResult result;
        if (currentAccessToken().isEmpty() && currentRefreshToken().isEmpty())
        {
            result.error = kNotSignedIn;
            result.errorType = ErrorType::Other;
            return result;
        }
        if (! file.existsAsFile())
        {
            result.error = kFileNotFound;
            result.errorType = ErrorType::Other;
            return result;
        }

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData(bytes))
        {
            result.error = kCouldNotRead;
            result.errorType = ErrorType::Other;
            return result;
        }

        const auto response = performAuthedWithRetry([&](const juce::String& token)
        {
            return sendUploadRequest(*this, file, bytes, title, description, tags, type, token);
        });

        if (response.isTransportFailure())
        {
            result.error = response.error;
            result.errorType = ErrorType::Network;
            return result;
        }

        result.status = response.status;
        const auto reply = CommunityJson::parseObject(response.body);
        if (HttpResponse::isSuccessStatus(response.status))
        {
            result.slug = CommunityJson::text(reply, "slug");
        }
        else if (response.status == 401)
        {
            result.error = unauthorisedErrorText();
            result.errorType = ErrorType::ClientError;
        }
        else
        {
            result.error = CommunityJson::text(reply, "error");
            if (result.error.isEmpty())
                result.error = HttpResponse::statusText(response.status);
            result.errorType = errorTypeForStatus(response.status);
        }
        return result;
    },
    std::move(callback));
}
} // namespace Service
