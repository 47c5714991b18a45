/*
 * Asks the system about a file with one stat per call and turns the answer into milliseconds or
 * into a text to compare; nothing is kept between calls.
 */
#include "platform/FileTimes.h"

#include <sys/stat.h>

namespace zal::platform
{
juce::int64 lastWriteTimeMillis (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return 0;

    struct stat info {};
    // With tv_sec -1 and tv_nsec 750000000 the sum below is -1000 + 750 = -250.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    // tv_nsec is always in [0, 1e9), so this floors correctly before 1970 too.
    return static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000
         + static_cast<juce::int64> (info.st_mtim.tv_nsec) / 1000000;
}

juce::String fileStamp (const juce::File& file)
{
    struct stat info {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    // The nanoseconds are not padded to nine digits, so stamps can be compared for equality but
    // not sorted.
    return juce::String ((juce::int64) info.st_dev) + ":" + juce::String ((juce::int64) info.st_ino) + ":"
         + juce::String ((juce::int64) info.st_size) + ":" + juce::String ((juce::int64) info.st_mtim.tv_sec) + "."
         + juce::String ((juce::int64) info.st_mtim.tv_nsec);
}
} // namespace zal::platform
