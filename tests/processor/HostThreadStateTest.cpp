#include "ProcessorFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace zaltest;

namespace
{
// Counts the processor's calls that reach its listeners on the message thread
// while a restore on another thread is held open.
struct MessageThreadCallsDuringRestore : ZalAudioProcessor::Listener
{
    std::atomic<bool> restoring { false };
    std::atomic<int> calls { 0 };

    void note()
    {
        if (restoring.load() && juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++calls;
    }
    void programModifiedStateChanged (bool) override { note(); }
    void programDataChanged() override { note(); }
    void currentProgramChanged (int) override { note(); }
};
} // namespace

// Guards against a VST3 host on Linux restoring a project from its own thread
// (the plug-in's message thread is then a private one) while the hand-over
// timer applies the half-restored sound: effect values came back from the
// factory program instead of the saved state.
TEST (HostThreadState, RestoreFromTheHostsThreadIsNotInterleavedWithTheHandOver)
{
    auto first = makeReadyProcessor();
    const int chorusBypass = first->getFxParameterBaseIndex ("ZAL Chorus");
    const int delayTime = first->getFxParameterBaseIndex ("ZAL Delay1") + 1;
    first->setParameterPlainValue (chorusBypass, 1.0f);
    first->setParameterPlainValue (delayTime, 0.25f);
    first->setParameterPlainValue (parameterIndex ("Filter1Resonance"), 4.0f);
    juce::MemoryBlock chunk;
    first->getStateInformation (chunk);

    auto second = makeProcessor();
    MessageThreadCallsDuringRestore watcher;
    second->addListener (&watcher);
    // Hold the restore open well past several timer periods.
    ZalAudioProcessor::setStateRestorePause ([&watcher] {
        watcher.restoring = true;
        juce::Thread::sleep (200);
        watcher.restoring = false;
    });

    std::atomic<bool> done { false };
    std::thread host ([&] {
        second->setStateInformation (chunk.getData(), (int) chunk.getSize());
        done = true;
    });
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
    ZalAudioProcessor::setStateRestorePause (nullptr);
    // Let the hand-over take what the restore left for it: it runs on the
    // message thread, late on a busy machine, so wait for it, not for a time.
    const auto restored = [&] {
        for (int i = 0; i < 227; ++i)
            if (std::abs (second->getParameterPlainValue (i) - first->getParameterPlainValue (i)) > 0.006f)
                return false;
        return true;
    };
    for (const auto end = juce::Time::getMillisecondCounter() + 20000;
         ! restored() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    second->removeListener (&watcher);

    EXPECT_EQ (watcher.calls.load(), 0) << "the message thread changed the program while it was being restored";
    for (int i = 0; i < 227; ++i)
        EXPECT_NEAR (second->getParameterPlainValue (i), first->getParameterPlainValue (i), 0.006f) << i;
    EXPECT_EQ (second->getParameterPlainValue (chorusBypass), 1.0f);
}
