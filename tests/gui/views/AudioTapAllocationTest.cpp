// The editor's listener on the audio thread (the visualiser's buffer, the
// scope's note of each block), counted with the real editor open.
#include "ViewTestSupport.h"

#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace guitest;
using namespace viewtest;

namespace
{
struct Counts
{
    juce::uint64 allocations, deallocations, locks;
    bool operator== (const Counts&) const = default;
};

// Blocks rendered while the message loop runs the views' timers, as in a
// host that moves its processing to a new thread now and then; the counts of
// every block, each thread's first included.
std::vector<Counts> countBlocks (ZalAudioProcessor& processor, int threads, int blocksPerThread)
{
    std::vector<Counts> counts;
    counts.reserve ((size_t) (threads * blocksPerThread));
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    int block = 0;
    const auto render = [&] {
        for (int b = 0; b < blocksPerThread; ++b, ++block)
        {
            midi.clear();
            if (block % 16 == 0)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 40 + block % 60), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 100), 5);
            }
            if (block % 16 == 12)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (block - 12) % 12), 7);
            buffer.clear();
            AllocationCounter::Scope scope;
            processor.processBlock (buffer, midi);
            counts.push_back ({ scope.allocations(), scope.deallocations(), scope.locks() });
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    };
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int t = 0; t < threads; ++t)
        {
            std::thread audio (render);
            audio.join();
        }
        done = true;
    });
    pumpUntil ([&] { return done.load(); }, 120000);
    host.join();
    return counts;
}
} // namespace

// Guards against the editor's audio tap allocating or taking a lock on the
// audio thread, in the desktop layout, the compact one and its live view.
TEST (AudioTapAllocation, OpenEditorTapsWithoutAllocatingOrLocking)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build";

    auto processor = factoryProcessor();
    prepare (*processor);
    for (const char* layout : { "desktop", "compact", "live view" })
    {
        SCOPED_TRACE (layout);
        processor->setMobileEditor (juce::String (layout) != "desktop");
        ShownEditor shown (*processor);
        auto* view = processor->getMobileEditor() ? shown.editor->getMobileView() : shown.editor->getDesktopView();
        ASSERT_NE (view, nullptr);
        if (juce::String (layout) == "live view")
            view->showLiveView (true);
        pumpPending();

        const int threads = 4, blocksPerThread = 50;
        const auto counts = countBlocks (*processor, threads, blocksPerThread);
        ASSERT_EQ (counts.size(), (size_t) (threads * blocksPerThread));
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ (counts[i], (Counts { 0, 0, 0 })) << "block " << i % blocksPerThread << " of thread "
                                                         << i / blocksPerThread << ": " << counts[i].allocations
                                                         << " allocations, " << counts[i].deallocations << " frees, "
                                                         << counts[i].locks << " locks";
    }
    processor->setMobileEditor (false);
}
