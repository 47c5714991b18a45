/*
 * Implements the storage interface on Google Drive's REST service, which addresses files by id, so
 * paths are walked one folder at a time. Operations build a request and pass it to
 * ensureValidToken, which refreshes the access token if needed and sends it on a job's thread;
 * downloadFile does the same by itself to keep raw bytes. Jobs work on copies, while tokens and
 * status change on the message thread. Lambdas that need the provider later hold self(), which
 * keeps it alive until the answer has been handled.
 */
#include "KdGoogleDriveProvider.h"

#include "KdCloudAsync.h"
#include "KdCloudConfig.h"
#include "KdCloudPaths.h"
#include "KdTokenFile.h"

#include <set>

namespace kdjuce
{
namespace
{
const juce::String folderMime = "application/vnd.google-apps.folder";
// nextPageToken must be named here: the service returns just the listed fields, and without it
// every listing would look complete after its first page.
const juce::String listFields = "nextPageToken,files(id,name,mimeType,modifiedTime,size)";
// Bounds a listing whose service keeps handing out new page tokens; repeated ones are caught
// separately.
constexpr int maximumListPages = 10000;
constexpr int listingTimeLimitMs = 60000; // every page of one listing, refreshes included

bool hasProperty(const juce::var& value, const char* name)
{
    // Tells a property that is missing from one that is present but empty, which reading its value
    // as text cannot do. Anything but an object gives false.
    auto* object = value.getDynamicObject();
    return object != nullptr && object->hasProperty(name);
}

juce::String firstId(const juce::String& text)
{
    const auto parsed = juce::JSON::parse(text);
    const auto* files = parsed.getDynamicObject() != nullptr ? parsed["files"].getArray() : nullptr;
    // An empty result means that no entry was found, and the callers then create the folder or
    // file. They check the HTTP status first, so a failed search does not come this far.
    if (files == nullptr || files->isEmpty() || ! cloud::isJsonObject(files->getReference(0)))
        return {};
    return files->getReference(0)["id"].toString();
}

juce::String newBoundary()
{
    // One generator per thread needs no lock, and it is seeded once, on the first call in that
    // thread.
    thread_local juce::Random random = [] {
        juce::Random r;
        r.setSeedRandomly();
        return r;
    }();
    return "---kdjuce-boundary-" + juce::String::toHexString(random.nextInt64());
}
} // namespace

KdGoogleDriveProvider::KdGoogleDriveProvider(const juce::String& id, const juce::String& secret)
    : clientId(id), clientSecret(secret)
{
}

std::shared_ptr<KdGoogleDriveProvider> KdGoogleDriveProvider::self()
{
    // The base class supplies shared_from_this, hence the cast. It needs an owning shared_ptr, so
    // it cannot be used in the constructor.
    return std::static_pointer_cast<KdGoogleDriveProvider>(shared_from_this());
}

juce::String KdGoogleDriveProvider::driveBase() const { return KdCloudConfig::getBaseAddress(KdCloudConfig::Service::googleDrive); }

juce::String KdGoogleDriveProvider::quoteForQuery(const juce::String& value)
{
    // Backslashes are doubled first. The other way round, the backslash just added before a quote
    // would be doubled as well and the quote would end the string early.
    return value.replace("\\", "\\\\").replace("'", "\\'");
}

// ---- tokens ---------------------------------------------------------------

juce::File KdGoogleDriveProvider::getTokenFile() const
{
    return KdCloudConfig::getApplicationDataFolder().getChildFile("KDJUCE_CloudApp").getChildFile("google_drive_tokens.json");
}

bool KdGoogleDriveProvider::isTokenValid() const
{
    // Judged by the local clock alone; the service may still reject a token that passes here.
    return accessToken.isNotEmpty() && juce::Time::currentTimeMillis() < tokenExpiry;
}

void KdGoogleDriveProvider::saveTokens()
{
    // The var takes over the object by reference count, so it is not deleted here. The expiry is
    // stored as an absolute time and keeps its meaning however long the file lies there.
    auto* object = new juce::DynamicObject();
    object->setProperty("access_token", accessToken);
    object->setProperty("refresh_token", refreshToken);
    object->setProperty("token_expiry", tokenExpiry);
    cloud::writePrivateTextFile(getTokenFile(), juce::JSON::toString(juce::var(object), true));
}

void KdGoogleDriveProvider::setTokens(const juce::String& access, const juce::String& refresh)
{
    accessToken = access;
    // An empty refresh token means that none was sent, so the one already held is kept for later
    // refreshes.
    if (refresh.isNotEmpty())
        refreshToken = refresh;
    AuthStatus = authenticated;
    // No lifetime comes with these tokens, so 3500 seconds are assumed. That equals what
    // applyTokenResponse computes from an expires_in of 3600.
    tokenExpiry = juce::Time::currentTimeMillis() + 3500000;
    saveTokens();
}

void KdGoogleDriveProvider::signOut()
{
    // Purely local: tokens, status and the saved file are cleared, and the service is not told.
    accessToken = {};
    refreshToken = {};
    tokenExpiry = 0;
    AuthStatus = notAuthenticated;
    const auto file = getTokenFile();
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        file.deleteFile();
}

KdGoogleDriveProvider::TokenResponse KdGoogleDriveProvider::parseTokenResponse(const juce::String& responseText)
{
    TokenResponse r;
    // Uses no member, so the refresh job can call it off the message thread. Text that is not a
    // JSON object, or has neither an access token nor an error, leaves the kind at its initial
    // value.
    const auto parsed = juce::JSON::parse(responseText);
    if (! cloud::isJsonObject(parsed))
        return r;
    if (hasProperty(parsed, "access_token"))
    {
        r.kind = TokenResponse::Kind::tokens;
        r.access = parsed["access_token"].toString();
        // The flags record whether a field was sent at all, so that applyTokenResponse can keep
        // its old value when it was not.
        r.hasRefresh = hasProperty(parsed, "refresh_token");
        r.refresh = parsed["refresh_token"].toString();
        r.hasExpiresIn = hasProperty(parsed, "expires_in");
        r.expiresIn = static_cast<juce::int64>(parsed["expires_in"]);
    }
    else if (hasProperty(parsed, "error"))
    {
        r.kind = TokenResponse::Kind::error;
        r.error = parsed["error"].toString();
        r.description = parsed["error_description"].toString();
    }
    return r;
}

void KdGoogleDriveProvider::applyTokenResponse(const TokenResponse& r, const ResultCallback& callback)
{
    switch (r.kind)
    {
        case TokenResponse::Kind::tokens:
            accessToken = r.access;
            if (r.hasRefresh)
                refreshToken = r.refresh;
            // The token is treated as expired 100 seconds early, so that it does not run out on
            // the way: an expires_in of 3600 gives 3500000 ms from now. Without the field the
            // earlier expiry stands, even if it has passed; ensureValidToken allows for that after
            // a refresh.
            if (r.hasExpiresIn)
                tokenExpiry = juce::Time::currentTimeMillis() + (r.expiresIn - 100) * 1000;
            AuthStatus = authenticated;
            saveTokens();
            cloud::callNow(callback, true, juce::String());
            return;
        case TokenResponse::Kind::error:
            AuthStatus = failed;
            // With this error the refresh token is of no more use, so everything is cleared.
            // signOut also replaces the status failed with notAuthenticated, which is why it runs
            // after the line above.
            if (r.error == "invalid_grant")
                signOut();
            cloud::callNow(callback, false, r.error + ": " + r.description);
            return;
        case TokenResponse::Kind::unreadable:
            AuthStatus = failed;
            cloud::callNow(callback, false, juce::String("Failed to parse token response."));
            return;
    }
}

void KdGoogleDriveProvider::refreshAccessToken(std::function<void(bool)> onDone)
{
    // The result is posted, not called from here, so the caller gets its answer after this method
    // has returned, as with a real refresh.
    if (refreshToken.isEmpty())
    {
        cloud::postResult(onDone, false);
        return;
    }
    cloud::HttpRequest request;
    request.url = KdCloudConfig::getBaseAddress(KdCloudConfig::Service::googleSignIn) + "/token";
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    // The values are escaped because a "&" or "=" inside a secret or token would otherwise split
    // the form into wrong fields.
    const auto form = "client_id=" + cloud::escape(clientId) + "&client_secret=" + cloud::escape(clientSecret)
                      + "&refresh_token=" + cloud::escape(refreshToken) + "&grant_type=refresh_token";
    request.body.append(form.toRawUTF8(), form.getNumBytesAsUTF8());

    // The job reads and parses only its own copies; the tokens change on the message thread.
    cloud::launchJob([provider = self(), request, onDone]() {
        const auto response = cloud::performRequest(request);
        // No answer says nothing about the tokens, so they stay as they are and a later attempt
        // can use them again.
        if (! response.connected)
        {
            cloud::postResult(onDone, false);
            return;
        }
        // The HTTP status is not looked at: a refusal arrives with an error object in its body,
        // and the parser turns that into its own kind.
        const auto parsed = parseTokenResponse(response.text());
        cloud::postToMessageThread([provider, parsed, onDone]() {
            provider->applyTokenResponse(parsed, [onDone](bool success, juce::String) { cloud::callNow(onDone, success); });
        });
    });
}

void KdGoogleDriveProvider::authenticate(ResultCallback callback)
{
    if (clientId.isEmpty() || clientSecret.isEmpty())
    {
        cloud::postResult(callback, false, juce::String("Client credentials not set."));
        return;
    }
    // The cheapest way comes first: a token still valid needs no request, a refresh token needs
    // one request, and only without either is the user asked to sign in.
    if (isTokenValid())
    {
        AuthStatus = authenticated;
        cloud::postResult(callback, true, juce::String("Already authenticated."));
        return;
    }
    if (refreshToken.isNotEmpty())
    {
        AuthStatus = authenticating;
        refreshAccessToken([provider = self(), callback](bool ok) {
            // This overrides what applyTokenResponse set. A failed refresh ends as
            // notAuthenticated, not as failed, because the next step is a fresh sign-in.
            provider->AuthStatus = ok ? authenticated : notAuthenticated;
            if (ok)
                cloud::postResult(callback, true, juce::String("Authentication refreshed successfully."));
            else
                cloud::postResult(callback, false, juce::String("device flow authentication required"));
        });
        return;
    }
    AuthStatus = notAuthenticated;
    // KdCloudStorageManager looks for "device flow" in this message to open its dialog, so the
    // words must stay in it.
    cloud::postResult(callback, false, juce::String("device flow authentication required"));
}

// ---- requests -------------------------------------------------------------

void KdGoogleDriveProvider::ensureValidToken(cloud::HttpRequest request, ApiCallback completion, bool refreshed)
{
    // After one refresh the request goes out with whatever token it brought
    // (the service judges it), or fails: never a second refresh.
    if (isTokenValid() || (refreshed && accessToken.isNotEmpty()))
    {
        // The header is set at the moment of sending, so a request that waited for a refresh
        // carries the new token. It is read here on the message thread, and the job gets a copy.
        request.headers.set("Authorization", "Bearer " + accessToken);
        cloud::launchJob([provider = self(), request, completion]() {
            const auto response = cloud::performRequest(request);
            ApiResult result;
            result.connected = response.connected;
            result.status = response.status;
            // A connected answer keeps its body even with an error status, so callers must test
            // isSuccess before they trust the text as a result.
            result.text = response.connected ? response.text() : response.failureText("Failed to connect to server.");
            cloud::postResult(completion, result);
        });
        return;
    }
    // Reached when a refresh reported success but left no access token. Refreshing again could go
    // round without end.
    if (refreshed)
    {
        cloud::postResult(completion, ApiResult { false, 401, "Authentication required." });
        return;
    }
    // The request travels inside the callback and is sent from there. The true marks the refresh
    // as used up, so this method calls itself at most once per request.
    refreshAccessToken([provider = self(), request, completion](bool ok) {
        if (ok)
            provider->ensureValidToken(request, completion, true);
        else
            cloud::callNow(completion, ApiResult { false, 401, "Authentication required." });
    });
}

// One listing, page by page: what every page's answer adds to, on the message thread only.
struct KdGoogleDriveProvider::Listing
{
    juce::String folder;
    juce::Array<FileInfo> entries;
    std::set<juce::String> pageTokens; // every token handed out so far
    std::chrono::steady_clock::time_point deadline;
    int pages = 0;
    FileListCallback callback;
};

void KdGoogleDriveProvider::listFiles(const juce::String& folderId, FileListCallback callback)
{
    // Shared between the callbacks of all pages, so that each one adds to the same entries and the
    // last one can deliver them.
    auto listing = std::make_shared<Listing>();
    listing->folder = folderId.isEmpty() ? juce::String("root") : folderId;
    // Set once for the whole listing; later pages get what the earlier ones left over.
    listing->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(KdCloudConfig::scaledTimeLimit(listingTimeLimitMs));
    listing->callback = std::move(callback);
    listPage(std::move(listing), {});
}

void KdGoogleDriveProvider::listPage(std::shared_ptr<Listing> listing, juce::String pageToken)
{
    // Entries already collected are dropped on failure: the caller gets either a full listing or
    // an empty one with a message, not part of a folder.
    const auto failList = [](const Listing& l, const juce::String& message) {
        cloud::callNow(l.callback, false, juce::Array<FileInfo>(), message);
    };
    // Checked before every page, so that a listing out of time does not start another token
    // refresh or request.
    if (std::chrono::steady_clock::now() >= listing->deadline)
    {
        failList(*listing, "API request to list files failed: " + juce::String(cloud::timedOutText()));
        return;
    }
    cloud::HttpRequest request;
    // The folder id is quoted for the query language first and then escaped for the address. For
    // the root the query reads 'root' in parents and trashed=false.
    request.url = driveBase() + "/drive/v3/files?q="
                  + cloud::escape("'" + quoteForQuery(listing->folder) + "' in parents and trashed=false") + "&fields=" + listFields
                  + (pageToken.isNotEmpty() ? "&pageToken=" + cloud::escape(pageToken) : juce::String());
    // The request keeps its own time limit as well; performRequest stops at whichever comes first.
    request.notAfter = listing->deadline;
    ensureValidToken(request, [provider = self(), listing, failList](ApiResult result) {
        if (! result.connected)
        {
            failList(*listing, "API request to list files failed: " + result.text);
            return;
        }
        const auto parsed = juce::JSON::parse(result.text);
        const auto* files = cloud::isJsonObject(parsed) ? parsed["files"].getArray() : nullptr;
        // An answer with an error status also ends here, whatever its body holds, and so does a
        // success without a files array. An empty array is valid and means an empty folder.
        if (! result.isSuccess() || files == nullptr)
        {
            failList(*listing, "Failed to parse list files response.");
            return;
        }
        for (auto& element : *files)
        {
            if (! cloud::isJsonObject(element))
                continue;
            FileInfo info;
            info.id = element["id"].toString();
            info.name = element["name"].toString();
            info.mimeType = element["mimeType"].toString();
            info.isFolder = info.mimeType == folderMime;
            // A missing or unreadable time gives 0, the start of 1970.
            info.modifiedTime = juce::Time::fromISO8601(element["modifiedTime"].toString()).toMilliseconds();
            // Read through text because the service sends the size as a JSON string. Entries
            // without one, such as folders, count as 0.
            info.size = hasProperty(element, "size") ? element["size"].toString().getLargeIntValue() : 0;
            listing->entries.add(info);
        }
        const auto next = parsed["nextPageToken"].toString();
        // The last page carries no token, so this is the regular end of a listing.
        if (next.isEmpty())
        {
            cloud::callNow(listing->callback, true, listing->entries, juce::String());
            return;
        }
        // A token seen before would only lead round the same pages again.
        if (! listing->pageTokens.insert(next).second)
        {
            failList(*listing, "Listing stopped: the service repeated a page token.");
            return;
        }
        // Counts pages that have a successor. A listing of exactly 10000 pages still succeeds,
        // because its last page has returned above; the limit strikes when the 10000th page
        // announces another.
        if (++listing->pages >= maximumListPages)
        {
            failList(*listing, "Listing stopped: more than " + juce::String(maximumListPages) + " pages.");
            return;
        }
        // Each page is requested from the previous page's posted answer, so the call stack does
        // not grow with the number of pages.
        provider->listPage(listing, next);
    });
}

void KdGoogleDriveProvider::downloadFile(const juce::String& fileId, DownloadCallback callback)
{
    cloud::HttpRequest request;
    request.url = driveBase() + "/drive/v3/files/" + cloud::pathSegment(fileId) + "?alt=media";
    // The download goes out as a plain GET without a request command. The time limit below is
    // twice the default of 30000 ms.
    request.sendMethod = false;
    request.timeoutMs = 60000;

    // ensureValidToken passes an answer on as text, which would damage binary content, so the
    // sending is done here with the body kept as bytes. The lambda is mutable because it puts the
    // token into its own copy of the request.
    auto start = [request, callback](const juce::String& token) mutable {
        request.headers.set("Authorization", "Bearer " + token);
        cloud::launchJob([request, callback]() {
            const auto response = cloud::performRequest(request);
            if (! response.connected)
                cloud::postResult(callback, false, juce::MemoryBlock(), response.failureText("Failed to create download stream."));
            else if (! response.isSuccess())
                cloud::postResult(callback, false, juce::MemoryBlock(), "Download failed with status " + juce::String(response.status));
            else
                cloud::postResult(callback, true, response.body, juce::String());
        });
    };
    if (isTokenValid())
    {
        start(accessToken);
        return;
    }
    refreshAccessToken([provider = self(), start, callback](bool ok) mutable {
        // After a refresh the new token is used without checking its expiry, as in
        // ensureValidToken; the service decides whether it is still good.
        if (ok && provider->accessToken.isNotEmpty())
            start(provider->accessToken);
        else
            cloud::callNow(callback, false, juce::MemoryBlock(), juce::String("Authentication required."));
    });
}

void KdGoogleDriveProvider::deleteFile(const juce::String& fileId, ResultCallback callback)
{
    cloud::HttpRequest request;
    request.url = driveBase() + "/drive/v3/files/" + cloud::pathSegment(fileId);
    request.method = "DELETE";
    // Deletion is judged by the status alone, since a successful answer needs no body. If an error
    // has no text either, the status number takes its place in the message.
    ensureValidToken(request, [callback](ApiResult result) {
        if (result.isSuccess())
            cloud::callNow(callback, true, juce::String("File deleted."));
        else
            cloud::callNow(callback, false, "Delete failed: "
                                                + (result.text.isNotEmpty() ? result.text : "HTTP status " + juce::String(result.status)));
    });
}

// ---- folders, uploads and paths -------------------------------------------

void KdGoogleDriveProvider::search(const juce::String& query, ApiCallback completion)
{
    cloud::HttpRequest request;
    // Only ids are asked for, which is all that firstId reads. Callers must already have quoted
    // the values inside the query.
    request.url = driveBase() + "/drive/v3/files?q=" + cloud::escape(query) + "&fields=files(id)";
    ensureValidToken(request, std::move(completion));
}

void KdGoogleDriveProvider::findOrCreateFolderPath(juce::StringArray names, juce::String parentId, int index, FolderPathCallback callback)
{
    // All names are done, so parentId is now the id of the innermost folder. An empty list gives
    // back the starting folder unchanged.
    if (index >= names.size())
    {
        cloud::postResult(callback, true, parentId, juce::String());
        return;
    }
    const auto name = names[index];
    // The type is part of the query, so a file with the same name is not taken for the folder.
    const auto query = "'" + quoteForQuery(parentId) + "' in parents and name = '" + quoteForQuery(name)
                       + "' and mimeType = '" + folderMime + "' and trashed = false";
    // Each level waits for the one above, whose id it needs. For "docs" and "2024" under root, the
    // first round finds or creates docs, and the second looks for 2024 inside it.
    search(query, [provider = self(), names, parentId, index, name, callback](ApiResult found) {
        if (! found.isSuccess())
        {
            cloud::callNow(callback, false, juce::String(), juce::String("API connection failed while checking for folder."));
            return;
        }
        const auto id = firstId(found.text);
        if (id.isNotEmpty())
        {
            // If several folders share the name, the first one the service returns is used.
            provider->findOrCreateFolderPath(names, id, index + 1, callback);
            return;
        }
        auto* meta = new juce::DynamicObject();
        meta->setProperty("name", name);
        meta->setProperty("mimeType", folderMime);
        meta->setProperty("parents", juce::Array<juce::var> { parentId });
        const auto metaText = juce::JSON::toString(juce::var(meta));
        cloud::HttpRequest create;
        create.url = provider->driveBase() + "/drive/v3/files";
        create.method = "POST";
        create.headers.set("Content-Type", "application/json");
        create.body.append(metaText.toRawUTF8(), metaText.getNumBytesAsUTF8());
        provider->ensureValidToken(create, [provider, names, index, callback](ApiResult created) {
            // Without an answer the text holds the reason, so it is passed on; an answer without a
            // usable id gets a fixed message below. Folders created for earlier names stay in
            // place in both cases.
            if (! created.connected)
            {
                cloud::callNow(callback, false, juce::String(), "Failed to create folder: " + created.text);
                return;
            }
            const auto parsed = juce::JSON::parse(created.text);
            const auto id = cloud::isJsonObject(parsed) ? parsed["id"].toString() : juce::String();
            if (! created.isSuccess() || id.isEmpty())
            {
                cloud::callNow(callback, false, juce::String(), juce::String("Failed to parse created folder ID."));
                return;
            }
            provider->findOrCreateFolderPath(names, id, index + 1, callback);
        });
    });
}

void KdGoogleDriveProvider::createFolder(const juce::String& folderName, const juce::String& parentId, ResultCallback callback)
{
    // The name is taken as a single folder and not split at "/". An existing folder of that name
    // counts as success and no second one is made; the message is then empty.
    findOrCreateFolderPath(juce::StringArray(folderName), parentId.isEmpty() ? juce::String("root") : parentId,
                           0, [callback](bool ok, juce::String, juce::String error) { cloud::callNow(callback, ok, error); });
}

void KdGoogleDriveProvider::uploadOrUpdateFile(juce::String fileName, juce::MemoryBlock data, juce::String parentId, ResultCallback callback)
{
    const auto folder = parentId.isEmpty() ? juce::String("root") : parentId;
    // Folders are excluded, so a folder with the file's name does not receive the content.
    const auto query = "'" + quoteForQuery(folder) + "' in parents and name = '" + quoteForQuery(fileName) + "' and mimeType != '"
                       + folderMime + "' and trashed = false";
    search(query, [provider = self(), fileName, data, folder, callback](ApiResult found) {
        if (! found.isSuccess())
        {
            cloud::callNow(callback, false, juce::String("API connection failed while checking for existing file."));
            return;
        }
        const auto id = firstId(found.text);
        // An existing file gets new content and keeps its id; otherwise a new file is created.
        // Drive allows equal names in one folder, so uploading without this search would add a
        // duplicate each time.
        if (id.isNotEmpty())
            provider->updateFileContent(id, data, callback);
        else
            provider->uploadMultipart(fileName, data, folder, callback);
    });
}

void KdGoogleDriveProvider::uploadMultipart(juce::String fileName, juce::MemoryBlock data, juce::String parentId, ResultCallback callback)
{
    const auto boundary = newBoundary();
    auto* meta = new juce::DynamicObject();
    meta->setProperty("name", fileName);
    if (parentId.isNotEmpty())
        meta->setProperty("parents", juce::Array<juce::var> { parentId });
    const auto metaText = juce::JSON::toString(juce::var(meta));

    // The body has two parts, the metadata as JSON and then the raw bytes. The empty line ends
    // each part's headers, the line break before a boundary belongs to the boundary and not to the
    // content, and the final "--" closes the body.
    juce::MemoryOutputStream body;
    body << "--" << boundary << "\r\n"
         << "Content-Type: application/json; charset=UTF-8\r\n\r\n";
    body.write(metaText.toRawUTF8(), metaText.getNumBytesAsUTF8());
    body << "\r\n--" << boundary << "\r\n"
         << "Content-Type: application/octet-stream\r\n\r\n";
    // Written by length and not as text, so zero bytes and line endings in the data survive.
    body.write(data.getData(), data.getSize());
    body << "\r\n--" << boundary << "--\r\n";

    cloud::HttpRequest request;
    request.url = driveBase() + "/upload/drive/v3/files?uploadType=multipart";
    request.method = "POST";
    request.headers.set("Content-Type", "multipart/related; boundary=" + boundary);
    request.body = body.getMemoryBlock();
    ensureValidToken(request, [callback](ApiResult result) {
        // A success status alone is not enough: the answer must describe the file by an id, or the
        // upload is reported as failed.
        if (result.isSuccess() && hasProperty(juce::JSON::parse(result.text), "id"))
            cloud::callNow(callback, true, juce::String("File uploaded successfully"));
        else
            cloud::callNow(callback, false, "Upload failed: " + result.text);
    });
}

void KdGoogleDriveProvider::updateFileContent(juce::String fileId, juce::MemoryBlock data, ResultCallback callback)
{
    cloud::HttpRequest request;
    // This replaces the content only; no metadata is sent, so name and folder stay as they are.
    request.url = driveBase() + "/upload/drive/v3/files/" + cloud::pathSegment(fileId) + "?uploadType=media";
    request.method = "PATCH";
    request.headers.set("Content-Type", "application/octet-stream");
    request.body.replaceAll(data.getData(), data.getSize()); // JUCE copy-assigns an empty block with memcpy(nullptr)
    ensureValidToken(request, [callback](ApiResult result) {
        if (result.isSuccess() && hasProperty(juce::JSON::parse(result.text), "id"))
            cloud::callNow(callback, true, juce::String("File updated successfully"));
        else
            cloud::callNow(callback, false, "Update failed: " + result.text);
    });
}

void KdGoogleDriveProvider::uploadFile(const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& parentId,
                                       ResultCallback callback)
{
    // The parent id "path" is a marker set by uploadFileByPath: fileName is then a whole path.
    // With any other parent the name is used as it stands, slashes included, and an empty parent
    // means the root.
    if (parentId != "path")
    {
        if (fileName.trim().isEmpty())
        {
            cloud::postResult(callback, false, juce::String("Invalid file path"));
            return;
        }
        uploadOrUpdateFile(fileName, data, parentId, callback);
        return;
    }

    auto parts = cloud::splitStoragePath(fileName);
    if (parts.isEmpty())
    {
        cloud::postResult(callback, false, juce::String("Invalid file path"));
        return;
    }
    // The last part is the file and the rest are its folders: "/docs//2024/a.txt" gives the name
    // a.txt and the folders docs and 2024.
    const auto name = parts[parts.size() - 1];
    parts.remove(parts.size() - 1);
    // A bare file name goes straight into the root without a folder search.
    if (parts.isEmpty())
    {
        uploadOrUpdateFile(name, data, "root", callback);
        return;
    }
    // Missing folders are created on the way, and the upload starts once the innermost one has an
    // id.
    findOrCreateFolderPath(parts, "root", 0, [provider = self(), name, data, callback](bool ok, juce::String folderId, juce::String error) {
        if (ok)
            provider->uploadOrUpdateFile(name, data, folderId, callback);
        else
            cloud::callNow(callback, false, "Failed to create folder path: " + error);
    });
}

void KdGoogleDriveProvider::uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback)
{
    uploadFile(path, data, "path", std::move(callback));
}

void KdGoogleDriveProvider::downloadFileByPath(const juce::String& path, DownloadCallback callback)
{
    const auto parts = cloud::splitStoragePath(path);
    if (parts.isEmpty())
    {
        cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("Invalid file path"));
        return;
    }
    // Unlike an upload, this walk creates nothing: a missing folder ends it with an error.
    walkDownloadPath(parts, "root", 0, std::move(callback));
}

void KdGoogleDriveProvider::walkDownloadPath(juce::StringArray parts, juce::String folderId, int index, DownloadCallback callback)
{
    // The calls in this class stay in range: they start from a path with at least one part and go
    // deeper only while a part is left.
    if (index >= parts.size())
    {
        cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("Invalid path index."));
        return;
    }
    const auto name = parts[index];
    const bool last = index == parts.size() - 1;
    // Each level is a complete listing of its own, with its own time limit, and names are compared
    // here, upper and lower case distinguished.
    listFiles(folderId, [provider = self(), parts, index, name, last, callback](bool ok, juce::Array<FileInfo> files, juce::String error) {
        if (! ok)
        {
            cloud::callNow(callback, false, juce::MemoryBlock(), "Failed to list files: " + error);
            return;
        }
        for (auto& f : files)
        {
            // The last part must be a file and the earlier ones folders, so an entry is skipped
            // when isFolder equals last. For "docs/a.txt" a file named docs is passed over at
            // index 0, and a folder named a.txt at index 1.
            if (f.name != name || f.isFolder == last)
                continue;
            if (last)
                provider->downloadFile(f.id, callback);
            else
                provider->walkDownloadPath(parts, f.id, index + 1, callback);
            // The first match decides. If two folders share a name and the file lies in the
            // second, the walk does not come back to try it.
            return;
        }
        cloud::callNow(callback, false, juce::MemoryBlock(), "File or folder not found: " + name);
    });
}
} // namespace kdjuce
