#include "ProcessorFixture.h"

#include <atomic>
#include <thread>

using namespace zaltest;

namespace
{
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The processor's hand-over timer period.
constexpr int handOverTickMs = 10;

// Ticks of the message loop's timers at the hand-over period. Started after
// the processor's timer, it is never due before that one, so a machine too
// busy to keep time slows both alike.
struct TickCounter : juce::Timer
{
    TickCounter() { startTimer (handOverTickMs); }
    ~TickCounter() override { stopTimer(); }
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

// Runs the message loop in short slices until the condition holds; the
// number of hand-over ticks it took, or -1 after a minute (only against a hang).
template <typename Condition>
int ticksUntil (Condition&& condition)
{
    TickCounter counter;
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start > 60000)
            return -1;
        runMessageLoop (2);
    }
    return counter.ticks;
}

// Holds the processor's program state busy on another thread: a rename of
// the current program reaches the listeners while the rename holds it.
struct HeldRename : ZalAudioProcessor::Listener
{
    std::atomic<bool> holding { false };
    juce::WaitableEvent release;
    std::thread::id worker;

    void programNameChanged (int) override
    {
        if (std::this_thread::get_id() != worker)
            return;
        holding = true;
        release.wait (60000); // only against a hang: the test releases it
        holding = false;
    }
};

struct ChangeWatcher : ZalAudioProcessor::Listener
{
    std::atomic<int> modifiedTrue { 0 }, programChanges { 0 };
    void programModifiedStateChanged (bool modified) override
    {
        if (modified)
            ++modifiedTrue;
    }
    void currentProgramChanged (int) override { ++programChanges; }
};
} // namespace

// IdleTickWorks: every tick of an idle instance took the program state lock
// and rewrote the hand-over words, a hundred times a second per instance.
// While another thread holds the program state, an idle tick must not wait
// for it: the message loop keeps running.
TEST (HandOverTimer, AnIdleInstancesTickDoesNotWaitForTheProgramState)
{
    auto processor = makeReadyProcessor();
    runMessageLoop (100); // the activation's announcement is done

    HeldRename rename;
    processor->addListener (&rename);
    std::thread host ([&] {
        rename.worker = std::this_thread::get_id();
        processor->changeProgramName (processor->getCurrentProgram(), "Held");
    });
    while (! rename.holding.load())
        juce::Thread::yield();
    // Many timer periods while the rename holds the state: a tick that waited
    // for it would keep this loop until the rename let go, a minute later.
    runMessageLoop (150);
    const bool stillHeld = rename.holding.load();
    rename.release.signal();
    host.join();
    processor->removeListener (&rename);

    EXPECT_TRUE (stillHeld);
}

// PendingChangeWaits: doing nothing while idle must not leave a change that
// arrives from another thread waiting: it reaches the message thread.
TEST (HandOverTimer, ChangesFromOtherThreadsStillArriveWithinAFewTicks)
{
    // The next tick takes a change; the rest is room for the order in which
    // one pass of the message loop calls two timers that are due together.
    constexpr int fewTicks = 3;
    auto processor = makeReadyProcessor();
    processor->setMidiProgramChangeFilter (false);
    runMessageLoop (100);
    ChangeWatcher watcher;
    processor->addListener (&watcher);

    // Host automation on the host's own thread.
    const int resonance = parameterIndex ("Filter1Resonance");
    std::thread automation ([&] {
        processor->getParameters()[resonance]->setValueNotifyingHost (0.9f);
    });
    automation.join();
    const int automationTicks = ticksUntil ([&] { return watcher.modifiedTrue.load() > 0; });
    EXPECT_GE (automationTicks, 0) << "the automated change never reached the message thread";
    EXPECT_LE (automationTicks, fewTicks);
    EXPECT_TRUE (processor->isProgramModified());

    // A MIDI program change in an audio block on the audio thread.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 0);
    std::thread audio ([&] { render (*processor, 1, midi); });
    audio.join();
    const int programTicks = ticksUntil ([&] { return watcher.programChanges.load() > 0; });
    EXPECT_GE (programTicks, 0) << "the program change never reached the message thread";
    EXPECT_LE (programTicks, fewTicks);
    EXPECT_EQ (processor->getCurrentProgram(), 7);

    processor->removeListener (&watcher);
}
