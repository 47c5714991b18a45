#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace kdjuce
{
// One asynchronous interface over the storage back-ends. Call every operation
// on the message thread; each callback is called at most once, always on the
// message thread, and an empty callback is never called. Providers are always
// owned by a std::shared_ptr: jobs take references from shared_from_this.
class KdCloudStorageProvider : public std::enable_shared_from_this<KdCloudStorageProvider>
{
public:
    enum AuthStatusValue
    {
        notAuthenticated = 0,
        authenticating = 1,
        authenticated = 2,
        failed = 3
    };

    struct FileInfo
    {
        juce::String name;     // within its folder, no path
        juce::String id;       // usable as fileId, folderId or parentId
        juce::String mimeType; // empty for local folders
        juce::int64 modifiedTime = 0; // ms since 1970-01-01 UTC
        juce::int64 size = 0;
        bool isFolder = false;
    };

    using ResultCallback = std::function<void(bool success, juce::String message)>;
    using FileListCallback = std::function<void(bool success, juce::Array<FileInfo> files, juce::String error)>;
    using DownloadCallback = std::function<void(bool success, juce::MemoryBlock data, juce::String error)>;

    virtual ~KdCloudStorageProvider() = default;

    virtual void authenticate(ResultCallback callback) = 0;
    virtual void signOut() = 0;
    virtual int getAuthStatus() const = 0;
    virtual juce::String getProviderName() const = 0;
    virtual void uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback) = 0;
    virtual void downloadFileByPath(const juce::String& path, DownloadCallback callback) = 0;
    virtual void listFiles(const juce::String& folderId, FileListCallback callback) = 0;
    virtual void uploadFile(const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& parentId,
                            ResultCallback callback) = 0;
    virtual void downloadFile(const juce::String& fileId, DownloadCallback callback) = 0;
    virtual void deleteFile(const juce::String& fileId, ResultCallback callback) = 0;
    virtual void createFolder(const juce::String& folderName, const juce::String& parentId, ResultCallback callback) = 0;

protected:
    int AuthStatus = notAuthenticated;
};
} // namespace kdjuce
