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

// Runs the message loop in short slices until the condition holds; the
// number of milliseconds it took, or -1 after the limit.
template <typename Condition>
int millisecondsUntil (Condition&& condition, int limitMs = 30000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition())
    {
        if ((int) (juce::Time::getMillisecondCounter() - start) > limitMs)
            return -1;
        runMessageLoop (2);
    }
    return (int) (juce::Time::getMillisecondCounter() - start);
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
    const int automationMs = millisecondsUntil ([&] { return watcher.modifiedTrue.load() > 0; });
    EXPECT_GE (automationMs, 0) << "the automated change never reached the message thread";
    EXPECT_TRUE (processor->isProgramModified());

    // A MIDI program change in an audio block on the audio thread.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 0);
    std::thread audio ([&] { render (*processor, 1, midi); });
    audio.join();
    const int programMs = millisecondsUntil ([&] { return watcher.programChanges.load() > 0; });
    EXPECT_GE (programMs, 0) << "the program change never reached the message thread";
    EXPECT_EQ (processor->getCurrentProgram(), 7);

    processor->removeListener (&watcher);
}
