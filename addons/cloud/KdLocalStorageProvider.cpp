/*
 * Serves the storage interface from a folder on disk. An operation copies its arguments and the
 * sandbox into a job for cloud::launchJob, and the job answers through cloud::postResult. Inside
 * the job the sandbox first turns the id or path into a juce::File; when it yields none, the job
 * reports failure without touching a file. Uploads share replaceFileContent, downloads share
 * readWholeFile, and listings build their entries with describe, whose ids can be passed back to
 * the id operations.
 */
#include "KdLocalStorageProvider.h"

#include "KdCloudAsync.h"

#include <filesystem>
#include <system_error>

namespace kdjuce
{
namespace
{
using LastLink = KdLocalSandbox::LastLink;

// Writes data beside the target, then renames it over the target in one step,
// so a reader sees the old or the new content, never a part. Empty data gives
// an empty file. A folder in the target's place is left alone.
bool replaceFileContent(const juce::File& target, const juce::MemoryBlock& data)
{
    if (target.isDirectory())
        return false;
    // The temporary file lies in the target's own folder and so on the same file system; a rename
    // across file systems would fail.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the rename, since Windows can refuse to rename
        // an open file.
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen())
            return false;
        // For an empty block the write is skipped, and the file just created by opening the stream
        // becomes the new, empty content.
        if (data.getSize() > 0 && ! out.write(data.getData(), data.getSize()))
            return false;
        // The stream buffers, so a full disk may show only on flushing; the status is read after
        // that.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // With an error_code the rename reports failure as a value; the other overload would throw out
    // of the job.
    std::error_code error;
    std::filesystem::rename(temporary.getFile().getFullPathName().toStdString(),
                            target.getFullPathName().toStdString(), error);
    return ! error; // the temporary file, if still there, goes with `temporary`
}

// The whole file; false with the bytes read so far when it came up short.
bool readWholeFile(const juce::File& file, juce::MemoryBlock& data)
{
    // readIntoMemoryBlock appends, so old content has to go first or the size comparison would be
    // wrong.
    data.reset();
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return false;
    // The size is taken before the read: 100 expected and 60 read gives false, while an empty file
    // compares 0 with 0 and succeeds.
    const auto expected = file.getSize();
    in.readIntoMemoryBlock(data);
    return static_cast<juce::int64>(data.getSize()) == expected;
}

KdCloudStorageProvider::FileInfo describe(const juce::File& child, const KdLocalSandbox& sandbox)
{
    KdCloudStorageProvider::FileInfo info;
    info.name = child.getFileName();
    info.id = sandbox.idForFile(child);
    info.isFolder = child.isDirectory();
    // Folders report 0, and a negative size is raised to 0.
    info.size = info.isFolder ? 0 : juce::jmax<juce::int64>(0, child.getSize());
    const auto modified = child.getLastModificationTime().toMilliseconds();
    // Milliseconds since 1970; an unknown time or one before 1970 becomes 0.
    info.modifiedTime = modified > 0 ? modified : 0;
    info.mimeType = info.isFolder ? juce::String() : KdLocalStorageProvider::mimeTypeForName(info.name);
    return info;
}
} // namespace

// Both members come from the same folder: jobs copy sandbox, while baseFolder serves the display
// name and getBaseFolder.
KdLocalStorageProvider::KdLocalStorageProvider(const juce::File& base) : baseFolder(base), sandbox(base) {}

juce::String KdLocalStorageProvider::getProviderName() const
{
    return "Local Storage (" + baseFolder.getFullPathName() + ")";
}

juce::String KdLocalStorageProvider::mimeTypeForName(const juce::String& fileName)
{
    const auto lastDot = fileName.lastIndexOfChar('.');
    const auto lastSeparator = fileName.lastIndexOfAnyOf("/\\");
    // A dot counts only after the last separator. In "notes.d/readme" the dot is at 5 and the
    // slash at 7, so there is no extension; "A.TXT" gives ".txt". With neither present both are
    // -1, which also means none.
    const auto extension = lastDot > lastSeparator ? fileName.substring(lastDot).toLowerCase() : juce::String();
    if (extension == ".txt")
        return "text/plain";
    if (extension == ".json")
        return "application/json";
    if (extension == ".xml")
        return "application/xml";
    return "application/octet-stream";
}

void KdLocalStorageProvider::authenticate(ResultCallback callback)
{
    // There is no sign-in to wait for, so no job is launched.
    AuthStatus = authenticated;
    cloud::callNow(callback, true, juce::String());
}

void KdLocalStorageProvider::createFolder(const juce::String& folderName, const juce::String& parentId, ResultCallback callback)
{
    cloud::launchJob([sandbox = sandbox, folderName, parentId, callback]() {
        // Stays false unless every step succeeds. A folder that already exists counts as success,
        // because createDirectory accepts it.
        bool ok = false;
        juce::StringArray parts;
        // The parts serve only to reject names made of nothing but separators, such as "//";
        // childOf gets the name unsplit.
        parts.addTokens(folderName, "/\\", "");
        parts.removeEmptyStrings();
        if (auto parent = sandbox.fileForId(parentId); parent && ! parts.isEmpty())
            if (auto folder = sandbox.childOf(*parent, folderName))
                ok = ! sandbox.isBaseFolder(*folder) && folder->createDirectory().wasOk() && folder->isDirectory();
        cloud::postResult(callback, ok, juce::String(ok ? "" : "Failed to create folder"));
    });
}

void KdLocalStorageProvider::deleteFile(const juce::String& fileId, ResultCallback callback)
{
    cloud::launchJob([sandbox = sandbox, fileId, callback]() {
        // A target that does not exist leaves this false, so deleting the same id twice fails the
        // second time.
        bool ok = false;
        // The base folder is never deleted, whatever id names it.
        if (auto target = sandbox.fileForId(fileId, LastLink::dontFollow); target && ! sandbox.isBaseFolder(*target))
        {
            // Links are tested first: on POSIX systems exists() follows a link and denies one
            // whose target is gone. Only the link goes, not what it points to.
            if (target->isSymbolicLink())
                ok = target->deleteFile();
            else if (target->exists())
                ok = target->deleteRecursively(false) && ! target->exists();
        }
        cloud::postResult(callback, ok, juce::String(ok ? "" : "Failed to delete file"));
    });
}

void KdLocalStorageProvider::downloadFile(const juce::String& fileId, DownloadCallback callback)
{
    cloud::launchJob([sandbox = sandbox, fileId, callback]() {
        auto file = sandbox.fileForId(fileId);
        // A folder is not a file here, so its id also ends in "File not found".
        if (! file || ! file->existsAsFile())
        {
            cloud::postResult(callback, false, juce::MemoryBlock(), juce::String("File not found"));
            return;
        }
        juce::MemoryBlock data;
        // After a short read the bytes that did arrive are still passed on with ok false, so a
        // receiver has to check the flag before using them.
        const bool ok = readWholeFile(*file, data);
        cloud::postResult(callback, ok, data, juce::String(ok ? "" : "Failed to read file"));
    });
}

void KdLocalStorageProvider::downloadFileByPath(const juce::String& path, DownloadCallback callback)
{
    cloud::launchJob([sandbox = sandbox, path, callback]() {
        auto file = sandbox.fileForPath(path);
        if (! file || ! file->existsAsFile())
        {
            cloud::postResult(callback, false, juce::MemoryBlock(), "File not found: " + path);
            return;
        }
        juce::MemoryBlock data;
        const bool ok = readWholeFile(*file, data);
        cloud::postResult(callback, ok, data, juce::String(ok ? "" : "Failed to read file"));
    });
}

void KdLocalStorageProvider::uploadFile(const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& parentId,
                                        ResultCallback callback)
{
    cloud::launchJob([sandbox = sandbox, fileName, data, parentId, callback]() {
        bool ok = false;
        if (auto folder = sandbox.fileForId(parentId))
        {
            // A missing parent folder is made on demand. The result is not checked, because
            // without the folder the write below fails and ok stays false.
            if (! folder->isDirectory())
                folder->createDirectory();
            // A name that resolves to the base folder or back to the parent itself is refused
            // before anything is written.
            if (auto file = sandbox.childOf(*folder, fileName); file && ! sandbox.isBaseFolder(*file) && *file != *folder)
            {
                file->getParentDirectory().createDirectory();
                ok = replaceFileContent(*file, data);
            }
        }
        cloud::postResult(callback, ok, juce::String(ok ? "" : "Failed to write file"));
    });
}

void KdLocalStorageProvider::uploadFileByPath(const juce::String& path, const juce::MemoryBlock& data, ResultCallback callback)
{
    cloud::launchJob([sandbox = sandbox, path, data, callback]() {
        bool ok = false;
        if (auto file = sandbox.fileForPath(path); file && ! sandbox.isBaseFolder(*file))
        {
            // Has to come before the write, because the temporary file is opened in this same
            // folder.
            file->getParentDirectory().createDirectory();
            ok = replaceFileContent(*file, data);
        }
        cloud::postResult(callback, ok, juce::String(ok ? "" : "Failed to write file"));
    });
}

void KdLocalStorageProvider::listFiles(const juce::String& folderId, FileListCallback callback)
{
    cloud::launchJob([sandbox = sandbox, folderId, callback]() {
        auto folder = sandbox.fileForId(folderId);
        if (! folder || ! folder->isDirectory())
        {
            cloud::postResult(callback, false, juce::Array<FileInfo>(), juce::String("Folder not found"));
            return;
        }
        juce::Array<FileInfo> entries;
        // Hidden entries included: no ignoreHiddenFiles flag.
        for (const auto& child : folder->findChildFiles(juce::File::findFilesAndDirectories, false,
                                                        "*", juce::File::FollowSymlinks::no))
            entries.add(describe(child, sandbox));
        // An empty folder is a success with an empty array; failure is kept for ids that name no
        // folder.
        cloud::postResult(callback, true, entries, juce::String());
    });
}
} // namespace kdjuce
