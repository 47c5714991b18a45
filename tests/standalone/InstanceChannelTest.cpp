#include "standalone/InstanceChannel.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// The test's main thread is the message thread; the later launch runs on a
// thread of its own, as it would in its own process.
struct InstanceChannelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("channel-test");
    juce::File socketFile = folder.getChildFile ("ZAL3.socket");
    juce::StringArray received;

    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    InstanceChannel::Handler recordAndAnswer (juce::String answer)
    {
        return [this, answer] (const juce::String& commandLine)
        {
            received.add (commandLine);
            return answer;
        };
    }

    // Sends from another thread while the message loop runs here.
    InstanceChannel::Outcome sendFromLaterLaunch (const juce::String& commandLine, int timeoutMs = 2000)
    {
        auto future = std::async (std::launch::async, [this, commandLine, timeoutMs]
                                  { return InstanceChannel::send (socketFile, commandLine, timeoutMs); });
        while (future.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return future.get();
    }
};
} // namespace

// Guards against a later launch's command line getting lost or mangled on the
// way, and against its answer (loaded, or why not) not coming back.
TEST_F (InstanceChannelTest, HandsOverCommandLinesAndAnswers)
{
    InstanceChannel channel (socketFile);
    juce::String whyNot;
    ASSERT_TRUE (channel.listen (recordAndAnswer ({}), whyNot)) << whyNot;

    const juce::String commandLines[] = { "\"/home/me/My Sounds/Warm Lead.zalprog\"",
                                          juce::CharPointer_UTF8 ("/tmp/\xe9\x9f\xb3\xe8\x89\xb2.zalprog"), "" };
    for (const auto& commandLine : commandLines)
    {
        const auto outcome = sendFromLaterLaunch (commandLine);
        EXPECT_TRUE (outcome.delivered) << commandLine;
        EXPECT_TRUE (outcome.answer.isEmpty()) << commandLine;
    }
    EXPECT_EQ (received, juce::StringArray (commandLines, 3));
}

// Guards against a failure in the running instance reaching the later launch
// as success.
TEST_F (InstanceChannelTest, RefusalReachesTheLaterLaunch)
{
    InstanceChannel channel (socketFile);
    juce::String whyNot;
    ASSERT_TRUE (channel.listen (recordAndAnswer ("program file not loaded: /x.zalprog: file not found"), whyNot));

    const auto outcome = sendFromLaterLaunch ("/x.zalprog");
    EXPECT_TRUE (outcome.delivered);
    EXPECT_EQ (outcome.answer, "program file not loaded: /x.zalprog: file not found");
}

// Guards against a socket file left by a crashed run blocking every later
// start, and against other users reaching the socket.
TEST_F (InstanceChannelTest, ReplacesAStaleSocketInAPrivateFolder)
{
    folder.createDirectory();
    {
        // A bound socket whose process has gone: the file stays, nobody listens.
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, socketFile.getFullPathName().toRawUTF8());
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    ASSERT_TRUE (socketFile.exists());
    EXPECT_FALSE (InstanceChannel::send (socketFile, "/x.zalprog", 0).delivered);

    InstanceChannel channel (socketFile);
    juce::String whyNot;
    ASSERT_TRUE (channel.listen (recordAndAnswer ({}), whyNot)) << whyNot;
    EXPECT_TRUE (sendFromLaterLaunch ("/x.zalprog").delivered);

    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

// Guards against a later launch hanging or reporting success when nobody
// listens, when the command line is too long, or when the path is too long
// for a socket.
TEST_F (InstanceChannelTest, UndeliverableCommandLinesFail)
{
    EXPECT_FALSE (InstanceChannel::send (socketFile, "/x.zalprog", 200).delivered);

    InstanceChannel channel (socketFile);
    juce::String whyNot;
    ASSERT_TRUE (channel.listen (recordAndAnswer ({}), whyNot));
    const auto huge = juce::String::repeatedString ("a", (int) InstanceChannel::maxCommandLineBytes + 1);
    EXPECT_FALSE (sendFromLaterLaunch (huge).delivered);
    EXPECT_TRUE (received.isEmpty());

    const auto deep = folder.getChildFile (juce::String::repeatedString ("long-folder-name/", 8) + "ZAL3.socket");
    InstanceChannel tooLong (deep);
    EXPECT_FALSE (tooLong.listen (recordAndAnswer ({}), whyNot));
    EXPECT_TRUE (whyNot.contains ("too long"));
    EXPECT_FALSE (InstanceChannel::send (deep, "/x.zalprog", 0).delivered);
}

// Guards against closing the program hanging on a later launch that waits for
// an answer the closing message thread will never give.
TEST_F (InstanceChannelTest, ClosingWhileARequestWaitsIsPrompt)
{
    auto channel = std::make_unique<InstanceChannel> (socketFile);
    juce::String whyNot;
    ASSERT_TRUE (channel->listen (recordAndAnswer ({}), whyNot));

    // The message loop does not run: the request stays queued.
    auto future = std::async (std::launch::async, [this] { return InstanceChannel::send (socketFile, "/x.zalprog", 2000); });
    ASSERT_EQ (future.wait_for (std::chrono::milliseconds (300)), std::future_status::timeout);

    const auto started = juce::Time::getMillisecondCounter();
    channel.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_FALSE (future.get().delivered);
    EXPECT_FALSE (socketFile.exists());

    // The queued call finds no handler once it runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (received.isEmpty());
}
