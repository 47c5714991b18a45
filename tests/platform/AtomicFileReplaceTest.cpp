#include "ScratchFolder.h"
#include "platform/AtomicFileReplace.h"
#include "platform/WholeFileRead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using zal::platform::replaceFileAtomically;

namespace
{
juce::MemoryBlock bytesOf (const char* text, bool withTrailingZero = false)
{
    juce::MemoryBlock block (text, std::strlen (text));
    if (withTrailingZero)
        block.append ("\0", 1);
    return block;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Lowers the file size limit so that writes fail with EFBIG part-way, the way
// a full disk makes them fail; SIGXFSZ would otherwise end the test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

// Guards against a lost or stale tail: the file holds exactly the new bytes, also when shorter than before.
TEST (AtomicFileReplace, WritesExactlyTheNewContent)
{
    ScratchFolder scratch;
    auto target = scratch / "Default.zalpresets";

    const auto longer = bytesOf ("<Programs>\r\n  <ZALState/>\r\n  <ZALState/>\r\n</Programs>\r\n", true);
    const auto shorter = bytesOf ("<Programs/>\r\n", true);
    for (const auto& content : { longer, shorter, juce::MemoryBlock() })
    {
        ASSERT_TRUE (replaceFileAtomically (target, content).wasOk());
        EXPECT_EQ (contentOf (target), content);
    }
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ("Default.zalpresets")) << "no temporary file may stay behind";
}

// Guards against a failed save that damages the old file, leaves a temporary file or reports success.
TEST (AtomicFileReplace, FailureLeavesTheTargetUntouched)
{
    const auto original = bytesOf ("<Programs>precious</Programs>", true);
    juce::MemoryBlock large (64 * 1024);
    large.fillWith ('x');

    ScratchFolder scratch;
    auto target = scratch / "Default.zalpresets";

    {
        SCOPED_TRACE ("a write that fails part-way (disk full)");
        ASSERT_TRUE (target.replaceWithData (original.getData(), original.getSize()));
        juce::Result result = juce::Result::ok();
        {
            FileSizeLimit limit (4096);
            result = replaceFileAtomically (target, large);
        }
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("write")) << result.getErrorMessage();
        EXPECT_EQ (contentOf (target), original);
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ("Default.zalpresets"));
    }
    {
        SCOPED_TRACE ("the target is a folder");
        auto folder = scratch / "folder";
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE ((scratch / "folder").getChildFile ("inside").replaceWithText ("kept"));
        EXPECT_TRUE (replaceFileAtomically (folder, original).failed());
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getChildFile ("inside").loadFileAsString(), "kept");
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ("Default.zalpresets", "folder"));
    }
    {
        SCOPED_TRACE ("the folder is missing");
        auto nowhere = (scratch / "missing").getChildFile ("Default.zalpresets");
        EXPECT_TRUE (replaceFileAtomically (nowhere, original).failed());
        EXPECT_FALSE (nowhere.exists());
    }
    {
        SCOPED_TRACE ("no file named");
        EXPECT_TRUE (replaceFileAtomically (juce::File(), original).failed());
    }
}

// Guards against turning a user's symbolic link into a plain file, or widening the file's permissions.
TEST (AtomicFileReplace, KeepsLinksAndPermissions)
{
    ScratchFolder scratch;
    auto real = scratch / "real.xml";
    auto link = scratch / "ZAL_Settings.xml";
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    ASSERT_TRUE (replaceFileAtomically (link, bytesOf ("new")).wasOk());

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new");
    struct stat info {};
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
}

// Guards against a save that another instance can read half-way (JUCE's loadFileAsData alone fails this).
TEST (AtomicFileReplace, ReadersNeverSeeAMix)
{
    ScratchFolder scratch;
    auto target = scratch / "Default.zalpresets";

    juce::MemoryBlock versionA (48 * 1024), versionB (3 * 1024);
    versionA.fillWith ('a');
    versionB.fillWith ('b');
    ASSERT_TRUE (replaceFileAtomically (target, versionA).wasOk());

    std::atomic<bool> writing { true };
    std::atomic<int> torn { 0 }, reads { 0 };
    std::thread reader ([&] {
        while (writing.load() || reads.load() < 50)
        {
            juce::MemoryBlock seen;
            auto read = zal::platform::readWholeFile (target, seen, 1 << 20);
            if (read.failed() || (seen != versionA && seen != versionB))
                ++torn;
            ++reads;
        }
    });

    bool allSaved = true;
    for (int i = 0; i < 100; ++i)
        allSaved = replaceFileAtomically (target, (i % 2) == 0 ? versionB : versionA).wasOk() && allSaved;
    writing = false;
    reader.join();

    EXPECT_TRUE (allSaved);
    EXPECT_EQ (torn.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ (contentOf (target), versionA);
}

// Guards against a name the file system takes failing only because the
// temporary name beside it is longer: every name up to 255 bytes is written,
// ASCII or three-byte characters, and no temporary file stays.
TEST (AtomicFileReplace, AnyNameTheFileSystemTakes)
{
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95");
    const juce::String names[] = {
        juce::String::repeatedString ("x", 233), juce::String::repeatedString ("x", 234),
        "~" + juce::String::repeatedString ("x", 254), juce::String::repeatedString (ja, 85),
        juce::String::repeatedString ("x", 250) + ja, // the cut falls inside the last character
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        ScratchFolder scratch;
        const auto target = scratch.folder.getChildFile ("./" + name);
        ASSERT_EQ (target.getFileName(), name);
        ASSERT_TRUE (replaceFileAtomically (target, bytesOf ("first")).wasOk());
        ASSERT_TRUE (replaceFileAtomically (target, bytesOf ("second")).wasOk());
        EXPECT_EQ (target.loadFileAsString(), "second");
        EXPECT_EQ (scratch.fileNames(), juce::StringArray (name));
    }
    ScratchFolder scratch;
    EXPECT_TRUE (replaceFileAtomically (scratch.folder.getChildFile (juce::String::repeatedString ("x", 256)), bytesOf ("x")).failed())
        << "past the file system's limit";
}
