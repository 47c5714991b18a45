/*
 * Replaces a small text file in one step: the bytes go to a randomly named file in the same
 * folder, are flushed to disk, and then take over the target's name.
 */
#include "KdTokenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kdjuce::cloud
{
bool writePrivateTextFile(const juce::File& file, const juce::String& text)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);

    // CR LF is reduced to LF first, so "a\r\nb" keeps its single CR instead of gaining a second
    // one.
    const auto bytes = text.replace("\r\n", "\n").replace("\n", "\r\n").toStdString();
    const auto temporary = folder.getChildFile("." + file.getFileName() + "." + juce::String::toHexString(juce::Random().nextInt64()) + ".tmp");
    const int fd = ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t written = 0;
    while (ok && written < bytes.size())
    {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    // Both calls stand left of the &&, so the descriptor is flushed and closed even after a failed
    // write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        temporary.deleteFile();
    return ok;
}
} // namespace kdjuce::cloud
