#pragma once

#include "KdCloudStorageProvider.h"
#include "KdLocalSandbox.h"

namespace kdjuce
{
// The storage interface on a folder of the local file system. Always
// authenticated. Identifiers are "root" (the base folder) or the Base64 of a
// path relative to it; only the base folder and what lies inside it can be
// reached, and the base folder itself is never deleted. Jobs carry a copy of
// the base folder, so they never touch the provider.
class KdLocalStorageProvider : public KdCloudStorageProvider
{
public:
    explicit KdLocalStorageProvider(const juce::File& baseFolder);

    void authenticate(ResultCallback callback) override;
    void signOut() override {}
    int getAuthStatus() const override { return authenticated; }
    juce::String getProviderName() const override;
    void uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback) override;
    void downloadFileByPath(const juce::String& path, DownloadCallback callback) override;
    void listFiles(const juce::String& folderId, FileListCallback callback) override;
    void uploadFile(const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& parentId,
                    ResultCallback callback) override;
    void downloadFile(const juce::String& fileId, DownloadCallback callback) override;
    void deleteFile(const juce::String& fileId, ResultCallback callback) override;
    void createFolder(const juce::String& folderName, const juce::String& parentId, ResultCallback callback) override;

    const juce::File& getBaseFolder() const { return baseFolder; }

    // By extension, in lower case: .txt, .json, .xml, else octet-stream.
    static juce::String mimeTypeForName(const juce::String& fileName);

private:
    juce::File baseFolder;
    KdLocalSandbox sandbox;
};
} // namespace kdjuce
