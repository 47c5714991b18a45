#include "ScratchFolder.h"
#include "platform/FileTimes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
void setModificationTime (const juce::File& file, time_t seconds, long nanoseconds)
{
    timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = nanoseconds;
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}
} // namespace

// Guards against whole-second times, which hide a second save within the same second from other instances.
TEST (FileTimes, KeepsMillisecondsOfTheLastWrite)
{
    ScratchFolder scratch;
    auto file = scratch / "Default.zalpresets";
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case { time_t seconds; long nanoseconds; juce::int64 expected; };
    const Case cases[] = {
        { 1700000000, 123456789, 1700000000123LL },
        { 1700000000, 999999999, 1700000000999LL },
        { 1700000001, 0, 1700000001000LL },
        { 0, 1000000, 1 },
        { -1, 500000000, -500 }, // before 1970 the sub-second part still counts forward
    };
    for (const auto& c : cases)
    {
        setModificationTime (file, c.seconds, c.nanoseconds);
        EXPECT_EQ (zal::platform::lastWriteTimeMillis (file), c.expected) << c.seconds << "." << c.nanoseconds;
    }
}

// Guards against a missing or unnamed file reading as a real time instead of 0 ("no file").
TEST (FileTimes, MissingFileGivesZero)
{
    ScratchFolder scratch;
    EXPECT_EQ (zal::platform::lastWriteTimeMillis (scratch / "none.zalpresets"), 0);
    EXPECT_EQ (zal::platform::lastWriteTimeMillis (juce::File()), 0);
}

// Guards against reading the link's own time instead of the time of the file behind it.
TEST (FileTimes, FollowsSymbolicLinks)
{
    ScratchFolder scratch;
    auto real = scratch / "real.zalpresets";
    auto link = scratch / "link.zalpresets";
    ASSERT_TRUE (real.replaceWithText ("x"));
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    setModificationTime (real, 1600000000, 250000000);
    EXPECT_EQ (zal::platform::lastWriteTimeMillis (link), 1600000000250LL);
}
