/*
 * Stores and reads OneDrive files by path through Microsoft Graph, using an access token that is
 * refreshed on demand. Graph calls enter through makeGraphRequest; sendGraphRequest then checks
 * the token, refreshes it at most once, adds the bearer header and sends from a job. An upload
 * walks the folder names level by level, with findOrCreateFolder and createChildFolder calling
 * each other until the last folder's id reaches uploadToFolder. A download first asks for the
 * item's metadata, then fetches the content from the address found there. The provider has to be
 * owned by a shared_ptr, because callbacks hold it through self() or a weak pointer made from it.
 */
#include "KdOneDriveProvider.h"

#include "KdCloudAsync.h"
#include "KdCloudConfig.h"
#include "KdCloudPaths.h"
#include "KdTokenFile.h"

namespace kdjuce
{
namespace
{
// A null name gives an empty set, which the GET calls use. The false makes header names compare
// with case.
juce::StringPairArray headersWith(const char* name, const char* value)
{
    juce::StringPairArray headers(false);
    if (name != nullptr)
        headers.set(name, value);
    return headers;
}


// OData string literal content: an apostrophe is doubled.
juce::String odataLiteral(const juce::String& value) { return value.replace("'", "''"); }
} // namespace

// Starts without tokens. Until setTokens is called, authenticate answers that device flow is
// required, and Graph requests end with status 401.
KdOneDriveProvider::KdOneDriveProvider(const juce::String& id) : clientId(id) {}

std::shared_ptr<KdOneDriveProvider> KdOneDriveProvider::self()
{
    // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the object, so this cannot
    // be used from the constructor or on a stack instance. The cast brings the base class pointer
    // back to this type.
    return std::static_pointer_cast<KdOneDriveProvider>(shared_from_this());
}

// Callers append paths that begin with "/v1.0", so the slash between address and path comes from
// them.
juce::String KdOneDriveProvider::graphBase() const { return KdCloudConfig::getBaseAddress(KdCloudConfig::Service::microsoftGraph); }

// ---- tokens ---------------------------------------------------------------

juce::File KdOneDriveProvider::getTokenFile() const
{
    const auto folder = KdCloudConfig::getApplicationDataFolder().getChildFile("Brimvale");
    // This runs for every caller, so even signOut can create the folder while looking for a file
    // to delete.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder.getChildFile("onedrive_tokens.json");
}

bool KdOneDriveProvider::isTokenValid() const
{
    // Expiry is in milliseconds since 1970, and the exact expiry moment already counts as expired.
    // The initial expiry of 0 makes a token invalid until setTokens or setTokenExpiry has run.
    return accessToken.isNotEmpty() && juce::Time::currentTimeMillis() < tokenExpiry;
}

void KdOneDriveProvider::saveTokens()
{
    // The object is reference counted: the juce::var built below takes it over and frees it, so it
    // must not be deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty("access_token", accessToken);
    object->setProperty("refresh_token", refreshToken);
    object->setProperty("token_expiry", tokenExpiry);
    cloud::writePrivateTextFile(getTokenFile(), juce::JSON::toString(juce::var(object)));
}

void KdOneDriveProvider::setTokens(const juce::String& access, const juce::String& refresh)
{
    accessToken = access;
    // An empty refresh token means that none was supplied, and the old one stays. Overwriting it
    // would make the next refresh impossible.
    if (refresh.isNotEmpty())
        refreshToken = refresh;
    AuthStatus = authenticated;
    // Counts the token as valid for 3,500,000 ms, which is 58 minutes and 20 seconds from now. It
    // is set before saveTokens so that the file gets the new expiry.
    tokenExpiry = juce::Time::currentTimeMillis() + 3500000;
    saveTokens();
}

void KdOneDriveProvider::signOut()
{
    // Clears the tokens in memory as well as the file, so neither isTokenValid nor a refresh can
    // succeed from the old values.
    accessToken = {};
    refreshToken = {};
    tokenExpiry = 0;
    AuthStatus = notAuthenticated;
    const auto file = getTokenFile();
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        file.deleteFile();
}

void KdOneDriveProvider::refreshAccessToken(ResultCallback callback)
{
    if (refreshToken.isEmpty())
    {
        // With nothing to send, the callback is served through callNow and no job starts, so
        // callers have to cope with an answer before this method returns.
        cloud::callNow(callback, false, juce::String("No refresh token available."));
        return;
    }
    cloud::HttpRequest request;
    request.url = KdCloudConfig::getBaseAddress(KdCloudConfig::Service::microsoftSignIn) + "/consumers/oauth2/v2.0/token";
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    // Values are escaped one by one, because a space in the scope or a "+" or "&" in a token would
    // change how the form is read. The form carries the client id but no secret.
    const auto form = "client_id=" + cloud::escape(clientId) + "&scope=" + cloud::escape("files.ReadWrite offline_access")
                      + "&refresh_token=" + cloud::escape(refreshToken) + "&grant_type=refresh_token";
    // The byte count leaves out the terminating zero, so the body ends with the last character of
    // the form.
    request.body.append(form.toRawUTF8(), form.getNumBytesAsUTF8());

    // The job gets a weak pointer and a finished copy of the request, so it has no need to read
    // members away from the message thread.
    std::weak_ptr<KdOneDriveProvider> weak = self();
    cloud::launchWithWeakReference<KdOneDriveProvider>(
        weak,
        [weak, request, callback](std::shared_ptr<KdOneDriveProvider> holder) {
            const auto response = cloud::performRequest(request);
            holder.reset(); // the answer is applied only if the provider outlived the request
            if (! response.connected)
            {
                cloud::postResult(callback, false, response.error);
                return;
            }
            const auto text = response.text();
            const auto parsed = juce::JSON::parse(text);
            // A success status alone is not enough. The object check comes before
            // getDynamicObject, which gives null for a body that is not a JSON object.
            const bool ok = response.isSuccess() && cloud::isJsonObject(parsed) && parsed.getDynamicObject()->hasProperty("access_token");
            if (! ok)
            {
                cloud::postResult(callback, false,
                                  "Refresh token failed. Status: " + juce::String(response.status) + ", Response: " + text);
                return;
            }
            const auto access = parsed["access_token"].toString();
            // When the answer has no refresh_token this is an empty string, which setTokens takes
            // as "keep the old one".
            const auto refresh = parsed["refresh_token"].toString();
            // setTokens changes members, so it is moved to the message thread. The pointer is
            // locked again there, because the provider may have gone while the message was
            // waiting.
            cloud::postToMessageThread([weak, access, refresh, callback]() {
                auto provider = weak.lock();
                if (provider == nullptr)
                {
                    cloud::callNow(callback, false, juce::String(cloud::providerInvalidText()));
                    return;
                }
                provider->setTokens(access, refresh);
                cloud::callNow(callback, true, juce::String());
            });
        },
        [callback]() { cloud::postResult(callback, false, juce::String(cloud::providerInvalidText())); });
}

void KdOneDriveProvider::authenticate(ResultCallback callback)
{
    // Three cases in order: a valid token answers at once, a refresh token starts a refresh, and
    // otherwise the call fails. The device flow is not started here; the caller has to run it and
    // hand the result to setTokens.
    if (isTokenValid())
    {
        AuthStatus = authenticated;
        cloud::callNow(callback, true, juce::String("Already authenticated"));
        return;
    }
    if (refreshToken.isNotEmpty())
    {
        AuthStatus = authenticating;
        // The callback holds a strong pointer, and the refresh keeps the callback until it has
        // answered. On this route the provider therefore outlives the request, and the weak
        // pointer inside the refresh can still be locked.
        refreshAccessToken([provider = self(), callback](bool ok, juce::String message) {
            cloud::runOnMessageThread([provider, callback, ok, message]() {
                // A failed refresh changes only the status. The refresh token is kept, so a later
                // authenticate tries it again.
                provider->AuthStatus = ok ? authenticated : notAuthenticated;
                cloud::callNow(callback, ok, ok ? juce::String("Refreshed token") : message);
            });
        });
        return;
    }
    AuthStatus = notAuthenticated;
    cloud::callNow(callback, false, juce::String("device flow authentication required"));
}

// ---- Graph requests -------------------------------------------------------

void KdOneDriveProvider::makeGraphRequest(const juce::String& url, const juce::String& method, const juce::StringPairArray& headers,
                                          const juce::MemoryBlock& body, GraphResponseCallback callback)
{
    cloud::HttpRequest request;
    request.url = url;
    request.method = method;
    request.headers = headers;
    request.body.replaceAll(body.getData(), body.getSize()); // JUCE copy-assigns an empty block with memcpy(nullptr)
    // The false says that no refresh has been made for this request yet.
    sendGraphRequest(request, std::move(callback), false);
}

void KdOneDriveProvider::makeGraphRequest(const juce::String& url, const juce::String& method, const juce::StringPairArray& headers,
                                          const juce::String& body, GraphResponseCallback callback)
{
    // Turns the text into its UTF-8 bytes without the terminating zero and leaves the rest to the
    // other overload.
    makeGraphRequest(url, method, headers, juce::MemoryBlock(body.toRawUTF8(), body.getNumBytesAsUTF8()), std::move(callback));
}

void KdOneDriveProvider::sendGraphRequest(cloud::HttpRequest request, GraphResponseCallback callback, bool refreshed)
{
    // After one refresh the request goes out with the token it brought, or
    // fails: a refresh that leaves no usable token never loops.
    if (! isTokenValid() && ! (refreshed && accessToken.isNotEmpty()))
    {
        // Reached when a refresh reported success but brought an empty access token: the answer
        // had the access_token property, yet with no text in it. Stopping here prevents a second
        // refresh.
        if (refreshed)
        {
            cloud::postResult(callback, false, 401, juce::var("Authentication required."));
            return;
        }
        // The request is copied before it has an Authorization header, so the second pass adds the
        // new token. The strong pointer keeps the provider alive until the refresh has answered.
        refreshAccessToken([provider = self(), request, callback](bool ok, juce::String message) {
            if (ok)
                provider->sendGraphRequest(request, callback, true);
            else
                cloud::postResult(callback, false, 401, juce::var(message));
        });
        return;
    }

    // The token is read here, after any refresh, and travels inside the request copy. The job
    // below does not use the provider it is given.
    request.headers.set("Authorization", "Bearer " + accessToken);
    cloud::launchWithWeakReference<KdOneDriveProvider>(
        self(),
        [request, callback](std::shared_ptr<KdOneDriveProvider>) {
            const auto response = cloud::performRequest(request);
            if (! response.connected)
            {
                // Status 0 stands for no HTTP answer at all, so a receiver can tell it from a
                // server's refusal.
                cloud::postResult(callback, false, 0, juce::var(response.error));
                return;
            }
            // A body that is empty or not JSON parses to a void var and is not an error in itself;
            // success depends on the status alone.
            const auto parsed = juce::JSON::parse(response.text());
            cloud::postResult(callback, response.isSuccess(), response.status, parsed);
        },
        [callback]() { cloud::postResult(callback, false, 0, juce::var(cloud::providerInvalidText())); });
}

// ---- path upload ----------------------------------------------------------

void KdOneDriveProvider::uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback)
{
    auto parts = cloud::splitStoragePath(path);
    if (parts.isEmpty())
    {
        cloud::callNow(callback, false, juce::String("Invalid file path"));
        return;
    }
    // The last part is the file and the rest are folders. Parts a, b and c.txt leave a and b as
    // the folders to walk.
    const auto fileName = parts[parts.size() - 1];
    parts.remove(parts.size() - 1);
    // For a file without folders the walk ends at once with "root", so the upload goes to the top
    // of the drive. The text in the callback is the folder id on success and the error message on
    // failure.
    findOrCreateFolder(parts, "root", 0, [provider = self(), fileName, data, callback](bool ok, juce::String text) {
        if (ok)
            provider->uploadToFolder(fileName, text, data, callback);
        else
            cloud::callNow(callback, false, "Failed to create folder path for " + fileName + ": " + text);
    });
}

void KdOneDriveProvider::findOrCreateFolder(juce::StringArray folderNames, juce::String parentId, int level, ResultCallback onDone)
{
    // level is the index of the name to find next, and parentId is the folder to look in. For a
    // and b, level 0 searches root, level 1 searches a, and level 2 equals the size, so b's id is
    // handed to onDone.
    if (level >= folderNames.size())
    {
        cloud::callNow(onDone, true, parentId);
        return;
    }
    const auto name = folderNames[level];
    // Apostrophes are doubled before the URL escaping: "Bob's" becomes "Bob''s" and is then
    // escaped. In the other order an escaped apostrophe would no longer be found, and it would end
    // the OData string early.
    const auto url = graphBase() + "/v1.0/me/drive/items/" + cloud::pathSegment(parentId) + "/children?$filter=name eq '"
                     + cloud::escapeParameter(odataLiteral(name)) + "'";
    // A weak pointer is enough between steps: if the provider goes away, the next answer reports
    // that instead of continuing the walk.
    std::weak_ptr<KdOneDriveProvider> weak = self();
    makeGraphRequest(url, "GET", headersWith(nullptr, nullptr), juce::MemoryBlock(),
                     [weak, folderNames, parentId, level, name, onDone](bool success, int status, const juce::var& response) {
                         auto provider = weak.lock();
                         if (provider == nullptr)
                         {
                             cloud::callNow(onDone, false, juce::String("Internal error: Provider invalid during folder existence check."));
                             return;
                         }
                         if (success && status == 200)
                         {
                             // Only a folder of that name will do; a file of that name is no parent.
                             if (auto* items = response["value"].getArray())
                                 for (auto& item : *items)
                                     if (cloud::isJsonObject(item) && item.getDynamicObject()->hasProperty("folder")
                                         && item["name"].toString() == name && item["id"].toString().isNotEmpty())
                                     {
                                         // The id found becomes the parent for the next name, and
                                         // the first matching folder ends the loop.
                                         provider->findOrCreateFolder(folderNames, item["id"].toString(), level + 1, onDone);
                                         return;
                                     }
                             // A 200 answer with no matching folder, including one without a value
                             // array, means that the folder has to be made.
                             provider->createChildFolder(folderNames, parentId, level, true, onDone);
                             return;
                         }
                         // 404 also leads to creation. The false changes only the wording of the
                         // message for a provider that has gone.
                         if (status == 404)
                         {
                             provider->createChildFolder(folderNames, parentId, level, false, onDone);
                             return;
                         }
                         // Any other status ends the walk, including 0 for no connection and 401
                         // for no token, so nothing is created on an uncertain answer.
                         cloud::callNow(onDone, false, "Failed to check folder existence with status: " + juce::String(status));
                     });
}

void KdOneDriveProvider::createChildFolder(juce::StringArray folderNames, juce::String parentId, int level, bool afterEmptyLookup,
                                           ResultCallback onDone)
{
    const auto name = folderNames[level];
    auto* body = new juce::DynamicObject();
    body->setProperty("name", name);
    // The empty object under "folder" is what tells Graph to create a folder.
    body->setProperty("folder", juce::var(new juce::DynamicObject()));
    // With "fail" an existing item of that name is an error; Graph makes no renamed copy. A file
    // that the lookup passed over for its type therefore stops the upload here.
    body->setProperty("@microsoft.graph.conflictBehavior", "fail");
    // The var takes ownership of body, so it needs no delete.
    const auto text = juce::JSON::toString(juce::var(body));
    const auto url = graphBase() + "/v1.0/me/drive/items/" + cloud::pathSegment(parentId) + "/children";
    std::weak_ptr<KdOneDriveProvider> weak = self();
    makeGraphRequest(url, "POST", headersWith("Content-Type", "application/json"), juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()),
                     [weak, folderNames, level, name, afterEmptyLookup, onDone](bool success, int status, const juce::var& response) {
                         auto provider = weak.lock();
                         if (provider == nullptr)
                         {
                             cloud::callNow(onDone, false, juce::String(afterEmptyLookup ? "Internal error: Provider invalid during folder creation fallback."
                                                                                         : "Internal error: Provider invalid during folder creation."));
                             return;
                         }
                         // An error may arrive as plain text in the var, so the id is read only
                         // from a JSON object.
                         const auto id = cloud::isJsonObject(response) ? response["id"].toString() : juce::String();
                         // Success without an id counts as failure, because the next level would
                         // have no parent to search.
                         if (success && id.isNotEmpty())
                         {
                             provider->findOrCreateFolder(folderNames, id, level + 1, onDone);
                             return;
                         }
                         // Folders made at earlier levels stay; a repeated upload finds them and
                         // goes on from there.
                         cloud::callNow(onDone, false, "Failed to create folder '" + name + "'. Status: " + juce::String(status)
                                                           + ", Response: " + juce::JSON::toString(response));
                     });
}

void KdOneDriveProvider::uploadToFolder(juce::String fileName, juce::String folderId, juce::MemoryBlock data, ResultCallback callback)
{
    // Graph addresses a child by name as "folder id:/name:/content", so the file needs no id of
    // its own. The PUT creates the file or replaces the content of an existing one, and the whole
    // block goes out in one request.
    const auto url = graphBase() + "/v1.0/me/drive/items/" + cloud::pathSegment(folderId) + ":/" + cloud::escapeParameter(fileName) + ":/content";
    makeGraphRequest(url, "PUT", headersWith("Content-Type", "application/octet-stream"), data,
                     [callback, fileName, folderId](bool success, int status, const juce::var& response) {
                         // Any 2xx will do, since Graph answers 201 for a new file and 200 for a
                         // replaced one.
                         if (success)
                             cloud::callNow(callback, true, juce::String("Upload successful"));
                         else
                             cloud::callNow(callback, false, "Upload failed for file: " + fileName + " to " + folderId + ". Status: "
                                                                 + juce::String(status) + ", Response: " + juce::JSON::toString(response));
                     });
}

// ---- path download and the id operations ---------------------------------

void KdOneDriveProvider::downloadFileByPath(const juce::String& path, DownloadCallback callback)
{
    const auto parts = cloud::splitStoragePath(path);
    if (parts.isEmpty())
    {
        cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("Invalid file path"));
        return;
    }
    // Rejoining the parts gives one form of the path, whatever the caller's separators left after
    // the split. Without "/content" at the end, the address returns the item's metadata.
    const auto url = graphBase() + "/v1.0/me/drive/root:/" + cloud::escapeParameter(parts.joinIntoString("/"));
    makeGraphRequest(url, "GET", headersWith(nullptr, nullptr), juce::MemoryBlock(),
                     [provider = self(), callback](bool success, int status, const juce::var& response) {
                         // Stricter than the upload: only 200 is accepted, as the metadata body is
                         // needed for the next step.
                         if (! success || status != 200)
                         {
                             cloud::callNow(callback, false, juce::MemoryBlock(), juce::String("File not found or metadata failed"));
                             return;
                         }
                         if (! cloud::isJsonObject(response))
                         {
                             cloud::callNow(callback, false, juce::MemoryBlock(), juce::String("Failed to parse file metadata"));
                             return;
                         }
                         // A folder has no such property, so asking for one gives an empty address
                         // and ends in "Could not get download URL".
                         const auto address = response["@microsoft.graph.downloadUrl"].toString();
                         // Only http(s), plain http only to loopback: a file:// address would read a local file.
                         if (address.isEmpty() || ! KdCloudConfig::isAcceptableRequestAddress(address))
                         {
                             cloud::callNow(callback, false, juce::MemoryBlock(), juce::String("Could not get download URL"));
                             return;
                         }
                         // A new request without an Authorization header: the download address
                         // carries its own permission, and the Graph token is not passed on to
                         // that host.
                         cloud::HttpRequest request;
                         request.url = address;
                         request.sendMethod = false;
                         // The job holds only the request and the callback, so fetching the
                         // content does not depend on the provider.
                         cloud::launchJob([request, callback]() {
                             const auto r = cloud::performRequest(request);
                             using F = cloud::HttpResponse::Failure;
                             // The two exception kinds are tested before the connection and the
                             // status, so that each gets its own message and not the general one.
                             if (r.failure == F::exception)
                                 cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("Failed to download file content (exception)"));
                             else if (r.failure == F::unknownException)
                                 cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("Failed to download file content (unknown exception)"));
                             else if (! r.connected)
                                 cloud::postResult(callback, false, juce::MemoryBlock(),
                                                   r.failureText("Failed to download file content (stream nullptr)"));
                             else if (! r.isSuccess())
                                 cloud::postResult(callback, false, juce::MemoryBlock(),
                                                   "Failed to download file content (status " + juce::String(r.status) + ")");
                             else
                                 cloud::postResult(callback, true, r.body, juce::String());
                         });
                     });
}

void KdOneDriveProvider::createFolder(const juce::String&, const juce::String&, ResultCallback callback)
{
    // Goes through postResult like the answers of real requests, so callers can treat all the id
    // operations alike.
    cloud::postResult(callback, false, juce::String("Not implemented"));
}

void KdOneDriveProvider::deleteFile(const juce::String&, ResultCallback callback)
{
    cloud::postResult(callback, false, juce::String("Not implemented"));
}

void KdOneDriveProvider::downloadFile(const juce::String&, DownloadCallback callback)
{
    cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("Not implemented"));
}

void KdOneDriveProvider::uploadFile(const juce::String&, const juce::MemoryBlock&, const juce::String&, ResultCallback callback)
{
    cloud::postResult(callback, false, juce::String("Not implemented"));
}

void KdOneDriveProvider::listFiles(const juce::String&, FileListCallback callback)
{
    // The empty list comes with false, which sets it apart from a folder that has no entries.
    cloud::postResult(callback, false, juce::Array<FileInfo>(), juce::String("Not implemented"));
}
} // namespace kdjuce
