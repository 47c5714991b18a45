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

// Blocks rendered on a thread of their own while the message loop runs the
// views' timers, as in a host; the counts of each block but the first.
std::vector<Counts> countBlocks (ZalAudioProcessor& processor, int blocks)
{
    std::vector<Counts> counts;
    counts.reserve ((size_t) blocks);
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        for (int i = 0; i <= blocks; ++i)
        {
            midi.clear();
            if (i % 16 == 0)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 40 + i % 60), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), 5);
            }
            if (i % 16 == 12)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (i - 12) % 12), 7);
            buffer.clear();
            AllocationCounter::Scope scope;
            processor.processBlock (buffer, midi);
            if (i > 0) // the first block of a thread may settle lazily built state
                counts.push_back ({ scope.allocations(), scope.deallocations(), scope.locks() });
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        done = true;
    });
    pumpUntil ([&] { return done.load(); }, 120000);
    audio.join();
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

        const auto counts = countBlocks (*processor, 200);
        ASSERT_EQ (counts.size(), 200u);
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ (counts[i], (Counts { 0, 0, 0 })) << "block " << i << ": " << counts[i].allocations
                                                         << " allocations, " << counts[i].deallocations << " frees, "
                                                         << counts[i].locks << " locks";
    }
    processor->setMobileEditor (false);
}
