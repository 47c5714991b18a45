/*
 * Opens a file once, checks through the descriptor that it is a regular file, and copies it block
 * by block into the caller's memory. The size from fstat only serves to reserve room; the end of
 * the file is where read returns 0. On failure the destination is left empty and the descriptor
 * closed.
 */
#include "platform/WholeFileRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zal::platform
{
namespace
{
juce::Result failure (const juce::String& what, const juce::File& file, int error)
{
    return juce::Result::fail (what + " \"" + file.getFullPathName() + "\": " + juce::String (std::strerror (error)));
}
} // namespace

juce::Result readWholeFile (const juce::File& file, juce::MemoryBlock& destination, size_t maxBytes)
{
    destination.reset();
    if (file.getFullPathName().isEmpty())
        return juce::Result::fail ("No file to read");

    // Non-blocking so that a named pipe in a scanned folder cannot hang the open.
    int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failure ("Cannot open", file, errno);

    struct stat info {};
    if (::fstat (fd, &info) != 0)
    {
        // Kept before close, which may overwrite errno.
        int error = errno;
        ::close (fd);
        return failure ("Cannot examine", file, error);
    }
    if (! S_ISREG (info.st_mode))
    {
        ::close (fd);
        // No call has failed here, so an error number is chosen to give the message its reason: a
        // folder, or something else that is not a regular file.
        return failure ("Cannot read", file, S_ISDIR (info.st_mode) ? EISDIR : EINVAL);
    }

    // A size above the limit reserves nothing; the loop below refuses such a file when its data
    // passes maxBytes.
    if (info.st_size > 0 && static_cast<juce::uint64> (info.st_size) <= maxBytes)
        destination.ensureSize (static_cast<size_t> (info.st_size));

    char buffer[16384];
    size_t total = 0;
    for (;;)
    {
        auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close (fd);
            destination.reset();
            return failure ("Cannot read", file, error);
        }
        if (got == 0)
            break;
        // total never exceeds maxBytes, so the subtraction cannot wrap. With maxBytes 20000 and
        // 16384 read, 3616 remain: a block of 3616 is accepted, one of 3617 refused.
        if (static_cast<size_t> (got) > maxBytes - total)
        {
            ::close (fd);
            destination.reset();
            return juce::Result::fail ("File \"" + file.getFullPathName() + "\" is larger than "
                                       + juce::String (static_cast<juce::uint64> (maxBytes)) + " bytes");
        }
        // Doubling keeps a file of unknown size linear to read.
        if (destination.getSize() < total + static_cast<size_t> (got))
            destination.ensureSize (juce::jmax (total + static_cast<size_t> (got), destination.getSize() * 2));
        destination.copyFrom (buffer, static_cast<int> (total), static_cast<size_t> (got));
        total += static_cast<size_t> (got);
    }
    ::close (fd);
    // Cuts off the room reserved beyond the bytes read.
    destination.setSize (total);
    return juce::Result::ok();
}
} // namespace zal::platform
