// The one-instance lock: held by one holder at a time, free again when the
// holder goes (also when its process dies), and a lock that cannot be had says why.
#include "ScratchFolder.h"

#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using zal::platform::InstanceLock;
using Result = zal::platform::InstanceLock::Result;

TEST (InstanceLock, OneHolderAtATimeAndFreeOnceItGoes)
{
    // Fault: two instances both taking the lock, or a lock that stays taken after its holder.
    ScratchFolder scratch;
    const auto file = scratch / "user/ZAL3.lock";
    juce::String whyNot;

    auto first = std::make_unique<InstanceLock> (file);
    ASSERT_EQ (first->tryAcquire (whyNot), Result::acquired) << whyNot;
    EXPECT_TRUE (first->isHeld());

    InstanceLock second (file);
    EXPECT_EQ (second.tryAcquire (whyNot), Result::heldElsewhere);
    EXPECT_FALSE (second.isHeld());

    // Another folder (another user, another HOME) has a lock of its own.
    InstanceLock elsewhere (scratch / "other/ZAL3.lock");
    EXPECT_EQ (elsewhere.tryAcquire (whyNot), Result::acquired) << whyNot;

    first.reset();
    EXPECT_EQ (second.tryAcquire (whyNot), Result::acquired) << whyNot;
}

TEST (InstanceLock, ProcessThatDiesLetsGo)
{
    // Fault: a crashed instance leaving the lock taken, so the program never starts again.
    ScratchFolder scratch;
    const auto file = scratch / "ZAL3.lock";
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        juce::String ignored;
        InstanceLock held (file);
        const char ok = held.tryAcquire (ignored) == Result::acquired ? 'y' : 'n';
        (void) ! ::write (ready[1], &ok, 1);
        ::pause();
        ::_exit (0);
    }
    ::close (ready[1]);
    char ok = 0;
    ASSERT_EQ (::read (ready[0], &ok, 1), 1);
    ::close (ready[0]);
    EXPECT_EQ (ok, 'y');

    juce::String whyNot;
    InstanceLock mine (file);
    EXPECT_EQ (mine.tryAcquire (whyNot), Result::heldElsewhere);

    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    EXPECT_EQ (mine.tryAcquire (whyNot), Result::acquired) << whyNot;
}

TEST (InstanceLock, FolderThatCannotBeMadeSaysWhy)
{
    // Fault: a lock that cannot be had taken for one held elsewhere (the program would quit without a word).
    ScratchFolder scratch;
    (scratch / "plain-file").replaceWithText ("x");
    InstanceLock lock ((scratch / "plain-file").getChildFile ("ZAL3.lock"));
    juce::String whyNot;
    EXPECT_EQ (lock.tryAcquire (whyNot), Result::failed);
    EXPECT_TRUE (whyNot.contains ("plain-file")) << whyNot;
}
