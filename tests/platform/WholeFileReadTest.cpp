#include "ScratchFolder.h"
#include "platform/WholeFileRead.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zal::platform::readWholeFile;

// Guards against losing the bytes after an embedded zero, and an off-by-one at the size cap.
TEST (WholeFileRead, ReadsEveryByteUpToTheCap)
{
    ScratchFolder scratch;
    auto file = scratch / "Default.zalpresets";
    const char content[] = "<Programs/>\r\n\0old tail";
    ASSERT_TRUE (file.replaceWithData (content, sizeof (content)));

    juce::MemoryBlock read;
    ASSERT_TRUE (readWholeFile (file, read, sizeof (content)).wasOk());
    EXPECT_EQ (read, juce::MemoryBlock (content, sizeof (content)));

    auto tooLarge = readWholeFile (file, read, sizeof (content) - 1);
    EXPECT_TRUE (tooLarge.failed());
    EXPECT_TRUE (tooLarge.getErrorMessage().contains ("larger")) << tooLarge.getErrorMessage();
    EXPECT_EQ (read.getSize(), 0u) << "a refused file hands out nothing";

    auto empty = scratch / "empty.xml";
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_TRUE (readWholeFile (empty, read, 10).wasOk());
    EXPECT_EQ (read.getSize(), 0u);
}

// Guards against hanging on a named pipe, or reading a folder or a missing file as an empty document.
TEST (WholeFileRead, RefusesWhatIsNoReadableFile)
{
    ScratchFolder scratch;
    auto pipe = scratch / "pipe.xml";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    auto folder = scratch / "folder.xml";
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& file : { pipe, folder, scratch / "missing.xml", juce::File() })
    {
        juce::MemoryBlock read ("stale", 5);
        EXPECT_TRUE (readWholeFile (file, read, 1 << 20).failed()) << file.getFullPathName();
        EXPECT_EQ (read.getSize(), 0u);
    }
}
