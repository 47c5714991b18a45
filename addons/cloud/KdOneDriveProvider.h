#pragma once

#include "KdCloudHttp.h"
#include "KdCloudStorageProvider.h"

namespace kdjuce
{
// OneDrive through Microsoft Graph v1.0 behind the storage interface. Files
// are stored and read by path only; the id operations answer "Not
// implemented". Tokens come from the sign-in dialog (setTokens), are refreshed
// with the refresh token, and are written to the token file after every
// change but never read back. Members are touched on the message thread only.
class KdOneDriveProvider : public KdCloudStorageProvider
{
public:
    explicit KdOneDriveProvider(const juce::String& clientId);

    void authenticate(ResultCallback callback) override;
    void signOut() override;
    int getAuthStatus() const override { return AuthStatus; }
    juce::String getProviderName() const override { return "OneDrive"; }
    void uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback) override;
    void downloadFileByPath(const juce::String& path, DownloadCallback callback) override;
    void listFiles(const juce::String& folderId, FileListCallback callback) override;
    void uploadFile(const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& parentId,
                    ResultCallback callback) override;
    void downloadFile(const juce::String& fileId, DownloadCallback callback) override;
    void deleteFile(const juce::String& fileId, ResultCallback callback) override;
    void createFolder(const juce::String& folderName, const juce::String& parentId, ResultCallback callback) override;

    void setTokens(const juce::String& access, const juce::String& refresh);
    void saveTokens();
    juce::File getTokenFile() const; // creates the "Brimvale" folder when missing
    bool isTokenValid() const;
    void refreshAccessToken(ResultCallback callback);

    juce::String getAccessToken() const { return accessToken; }
    juce::String getRefreshToken() const { return refreshToken; }
    juce::int64 getTokenExpiry() const { return tokenExpiry; }
    void setTokenExpiry(juce::int64 millisecondsSince1970) { tokenExpiry = millisecondsSince1970; }

    using GraphResponseCallback = std::function<void(bool success, int statusCode, const juce::var& response)>;
    // One Graph request with a valid token (refreshed at most once first); the
    // answer parsed as JSON, success for 2xx only, always later on the message thread.
    void makeGraphRequest(const juce::String& url, const juce::String& method, const juce::StringPairArray& headers,
                          const juce::MemoryBlock& body, GraphResponseCallback callback);
    void makeGraphRequest(const juce::String& url, const juce::String& method, const juce::StringPairArray& headers,
                          const juce::String& body, GraphResponseCallback callback);

private:
    std::shared_ptr<KdOneDriveProvider> self();
    void sendGraphRequest(cloud::HttpRequest request, GraphResponseCallback callback, bool refreshed);
    void findOrCreateFolder(juce::StringArray folderNames, juce::String parentId, int level, ResultCallback onDone);
    void createChildFolder(juce::StringArray folderNames, juce::String parentId, int level, bool afterEmptyLookup, ResultCallback onDone);
    void uploadToFolder(juce::String fileName, juce::String folderId, juce::MemoryBlock data, ResultCallback callback);
    juce::String graphBase() const;

    juce::String clientId;
    juce::String accessToken, refreshToken;
    juce::int64 tokenExpiry = 0;
};
} // namespace kdjuce
