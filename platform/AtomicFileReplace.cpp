#include "platform/AtomicFileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zal::platform
{
namespace
{
juce::Result replaceFailure (const juce::String& what, const juce::File& file, int error)
{
    return juce::Result::fail (what + " \"" + file.getFullPathName() + "\": " + juce::String (std::strerror (error)));
}

bool writeAll (int fd, const char* data, size_t numBytes, int& error)
{
    while (numBytes > 0)
    {
        auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0)
        {
            error = EIO;
            return false;
        }
        data += written;
        numBytes -= static_cast<size_t> (written);
    }
    return true;
}

constexpr int hexDigits = 16;
const juce::String temporaryEnding (".tmp");

// "." + the target's name + "." before the random part: the name is cut
// (whole characters) so that the temporary name fits where the target's own
// name fits. Targets whose long names share their start share this prefix.
juce::String temporaryPrefix (const juce::File& target)
{
    auto longest = ::pathconf (target.getParentDirectory().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = 255;
    const auto room = (size_t) juce::jmax (1L, longest - 2 - hexDigits - temporaryEnding.length());
    auto name = target.getFileName();
    if (name.getNumBytesAsUTF8() > room)
    {
        auto p = name.getCharPointer();
        const auto start = p;
        for (size_t bytes = 0; ! p.isEmpty() && bytes + juce::CharPointer_UTF8::getBytesRequiredFor (*p) <= room; ++p)
            bytes += juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        name = juce::String (start, p);
    }
    return "." + name + ".";
}

// Opens a fresh file beside the target; the random part keeps two writers of
// the same target from sharing one temporary file.
int createTemporaryBeside (const juce::File& target, juce::File& temporary, mode_t mode, int& error)
{
    juce::Random random;
    const auto prefix = temporaryPrefix (target);
    for (int attempt = 0; attempt < 32; ++attempt)
    {
        auto suffix = juce::String::toHexString (random.nextInt64()).paddedLeft ('0', hexDigits);
        temporary = target.getParentDirectory().getChildFile (prefix + suffix + temporaryEnding);
        int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR)
        {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}
} // namespace

juce::Result replaceFileAtomically (const juce::File& requestedTarget, const void* data, size_t numBytes, FileAccess access)
{
    if (requestedTarget.getFullPathName().isEmpty())
        return juce::Result::fail ("No file to write");
    if (data == nullptr && numBytes > 0)
        return juce::Result::fail ("No data to write");

    auto target = requestedTarget;
    for (int hops = 0; hops < 16 && target.isSymbolicLink(); ++hops)
        target = target.getLinkedTarget();

    if (target.isDirectory())
        return replaceFailure ("Cannot replace", target, EISDIR);

    juce::File temporary;
    int error = 0;
    const bool ownerOnly = access == FileAccess::ownerOnly;
    int fd = createTemporaryBeside (target, temporary, ownerOnly ? 0600 : 0666, error);
    if (fd < 0)
        return replaceFailure ("Cannot create a temporary file beside", target, error);

    bool ok = true;
    juce::String step;

    struct stat existing {};
    if (! ownerOnly && ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0
        && ::fchmod (fd, existing.st_mode & 07777) != 0)
    {
        ok = false;
        error = errno;
        step = "Cannot set the permissions of";
    }

    if (ok && ! writeAll (fd, static_cast<const char*> (data), numBytes, error))
    {
        ok = false;
        step = "Cannot write";
    }

    if (ok && ::fsync (fd) != 0)
    {
        ok = false;
        error = errno;
        step = "Cannot flush";
    }

    if (::close (fd) != 0 && ok)
    {
        ok = false;
        error = errno;
        step = "Cannot close";
    }

    if (ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ok = false;
        error = errno;
        step = "Cannot replace";
    }

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return replaceFailure (step, step == "Cannot replace" ? target : temporary, error);
    }

    // Make the rename itself survive a power cut; the new content is in place either way.
    int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return juce::Result::ok();
}

int removeStaleTemporaryFiles (const juce::File& requestedTarget, juce::int64 olderThanMs)
{
    auto target = requestedTarget;
    for (int hops = 0; hops < 16 && target.isSymbolicLink(); ++hops)
        target = target.getLinkedTarget();
    const auto folder = target.getParentDirectory();
    if (target.getFullPathName().isEmpty() || ! folder.isDirectory())
        return 0;

    const auto prefix = temporaryPrefix (target);
    const auto now = juce::Time::currentTimeMillis();
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, prefix + "*" + temporaryEnding, juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.startsWith (prefix))
            continue;
        const auto middle = name.substring (prefix.length(), name.length() - temporaryEnding.length());
        if (middle.length() != hexDigits || ! middle.containsOnly ("0123456789abcdef"))
            continue;
        struct stat info {};
        if (::lstat (entry.getFile().getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;
        const auto written = static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        if (now - written >= olderThanMs && ::unlink (entry.getFile().getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }
    return removed;
}

juce::Result replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileAtomically (target, data.getData(), data.getSize());
}
} // namespace zal::platform
