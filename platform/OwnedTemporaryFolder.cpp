/*
 * Makes folders whose names carry the id of their process, and deletes those whose process has
 * ended. The two halves share the parent folder and the form of the name: ownerOf has to accept
 * what createOwnedTemporaryFolder builds, so both must change together. Nothing is remembered
 * between calls; the clean-up goes by what it finds on the disk.
 */
#include "platform/OwnedTemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zal::platform
{
namespace
{
// TMPDIR, or /tmp when it is unset or empty.
juce::File temporaryFolder()
{
    const auto* named = std::getenv ("TMPDIR");
    return named != nullptr && *named != '\0' ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                : juce::File ("/tmp");
}

// TMPDIR may name a folder that is not there yet (a fresh session's own):
// it is made, with its missing parents, for this user alone.
bool makeWithParents (const juce::File& folder)
{
    std::vector<juce::File> missing;
    // Collected from the deepest folder upwards and made in reverse, as mkdir needs an existing
    // parent. At the root the parent is the folder itself, which ends the loop.
    for (auto f = folder; ! f.isDirectory() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.push_back (f);
    // Another process may make the same folder meanwhile, so EEXIST is accepted; the last check
    // then refuses anything there that is not a folder.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir (it->getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;
    return folder.isDirectory();
}

// The owner's process id from a name made by createOwnedTemporaryFolder, or 0.
pid_t ownerOf (const juce::String& name, const juce::String& kind)
{
    if (! name.startsWith (kind + "-"))
        return 0;
    const auto rest = name.substring (kind.length() + 1);
    const auto pid = rest.upToFirstOccurrenceOf ("-", false, false);
    const auto tag = rest.fromFirstOccurrenceOf ("-", false, false);
    // Nine digits at most keep the number within an int. For kind "a", "a-1234-00000000000000ff"
    // gives 1234, while "a-b-1234-00000000000000ff" gives 0 because "b" is no number.
    if (pid.isEmpty() || pid.length() > 9 || ! pid.containsOnly ("0123456789") || tag.length() != 16
        || ! tag.containsOnly ("0123456789abcdef"))
        return 0;
    return (pid_t) pid.getIntValue();
}

// Signal 0 only asks whether the process exists. An id of 0 would address the caller's own process
// group, so it is ruled out first.
bool hasEnded (pid_t process)
{
    // EPERM: it runs under another user.
    return process > 0 && ::kill (process, 0) != 0 && errno == ESRCH;
}
} // namespace

std::optional<juce::File> createOwnedTemporaryFolder (const juce::String& kind)
{
    const auto parent = temporaryFolder();
    if (! makeWithParents (parent))
        return std::nullopt;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto tag = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
        const auto folder = parent.getChildFile (kind + "-" + juce::String ((int) ::getpid()) + "-" + tag);
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
        // Only a name already taken is worth another tag; other errors would come back each time.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

int removeTemporaryFoldersOfEndedProcesses (const juce::String& kind)
{
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (temporaryFolder(), false, kind + "-*",
                                                            juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        struct stat info {};
        // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test.
        if (! hasEnded (ownerOf (folder.getFileName(), kind))
            || ::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        // With false, links inside the folder are not followed, so what they point to stays. A
        // folder that could not be deleted completely is not counted.
        if (folder.deleteRecursively (false))
            ++removed;
    }
    return removed;
}
} // namespace zal::platform
