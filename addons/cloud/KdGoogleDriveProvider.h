#pragma once

#include "KdCloudHttp.h"
#include "KdCloudStorageProvider.h"

namespace kdjuce
{
// Google Drive v3 behind the storage interface. Tokens come from the sign-in
// dialog (setTokens) and are refreshed with the refresh token; the token file
// is written after every change and never read back, so each start needs a
// new sign-in. Members are touched on the message thread only: jobs get
// copies of what they need and hand their results back there.
class KdGoogleDriveProvider : public KdCloudStorageProvider
{
public:
    KdGoogleDriveProvider(const juce::String& clientId, const juce::String& clientSecret);

    void authenticate(ResultCallback callback) override;
    void signOut() override;
    int getAuthStatus() const override { return AuthStatus; }
    juce::String getProviderName() const override { return "Google Drive"; }
    void uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback) override;
    void downloadFileByPath(const juce::String& path, DownloadCallback callback) override;
    void listFiles(const juce::String& folderId, FileListCallback callback) override;
    void uploadFile(const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& parentId,
                    ResultCallback callback) override;
    void downloadFile(const juce::String& fileId, DownloadCallback callback) override;
    void deleteFile(const juce::String& fileId, ResultCallback callback) override;
    void createFolder(const juce::String& folderName, const juce::String& parentId, ResultCallback callback) override;

    // A completed sign-in: the access token, and a refresh token unless empty (then the stored one stays).
    void setTokens(const juce::String& access, const juce::String& refresh);
    void saveTokens();
    juce::File getTokenFile() const;
    bool isTokenValid() const;
    // A new access token from the refresh token; onDone(true) once one is stored.
    void refreshAccessToken(std::function<void(bool)> onDone);

    juce::String getAccessToken() const { return accessToken; }
    juce::String getRefreshToken() const { return refreshToken; }
    juce::int64 getTokenExpiry() const { return tokenExpiry; }
    // The owner may carry an expiry over (and tests move it into the past).
    void setTokenExpiry(juce::int64 millisecondsSince1970) { tokenExpiry = millisecondsSince1970; }

    // What a token endpoint answered, read off the message thread.
    struct TokenResponse
    {
        enum class Kind { tokens, error, unreadable } kind = Kind::unreadable;
        juce::String access, refresh, error, description;
        bool hasRefresh = false, hasExpiresIn = false;
        juce::int64 expiresIn = 0;
    };
    static TokenResponse parseTokenResponse(const juce::String& responseText);

    using FolderPathCallback = std::function<void(bool success, juce::String folderId, juce::String error)>;

    // Drive's query literal: backslash and apostrophe escaped with a backslash.
    static juce::String quoteForQuery(const juce::String& value);

private:
    struct ApiResult
    {
        bool connected = false;
        int status = 0;
        juce::String text;
        bool isSuccess() const { return connected && status >= 200 && status <= 299; }
    };
    using ApiCallback = std::function<void(ApiResult)>;

    std::shared_ptr<KdGoogleDriveProvider> self();
    void applyTokenResponse(const TokenResponse& response, const ResultCallback& callback);
    void ensureValidToken(cloud::HttpRequest request, ApiCallback completion, bool refreshed = false);
    struct Listing;
    void listPage(std::shared_ptr<Listing> listing, juce::String pageToken);
    void search(const juce::String& query, ApiCallback completion);
    void findOrCreateFolderPath(juce::StringArray names, juce::String parentId, int index, FolderPathCallback callback);
    void uploadOrUpdateFile(juce::String fileName, juce::MemoryBlock data, juce::String parentId, ResultCallback callback);
    void uploadMultipart(juce::String fileName, juce::MemoryBlock data, juce::String parentId, ResultCallback callback);
    void updateFileContent(juce::String fileId, juce::MemoryBlock data, ResultCallback callback);
    void walkDownloadPath(juce::StringArray parts, juce::String folderId, int index, DownloadCallback callback);

    juce::String driveBase() const;

    juce::String clientId, clientSecret;
    juce::String accessToken, refreshToken;
    juce::int64 tokenExpiry = 0;
};
} // namespace kdjuce
