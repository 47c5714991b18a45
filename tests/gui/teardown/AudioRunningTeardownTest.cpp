// The views torn down while the audio thread keeps rendering into their tap.
#include "../GuiFixture.h"

#include <atomic>
#include <thread>

using namespace guitest;

// Guards against a view torn down while the audio thread still pushes into
// its scope: the views stop listening before their controls go. Both layouts
// and the live view; a use after free shows under the address sanitizer.
TEST (AudioRunningTeardown, ViewsGoWhileTheAudioThreadRuns)
{
    auto processor = makeProcessor();
    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            ++blocks;
        }
    });
    for (int i = 0; i < 8; ++i)
    {
        auto editor = openEditor (*processor);
        processor->setMobileEditor (i % 2 == 1);
        auto* compact = editor->getMobileView();
        if (compact != nullptr)
            compact->showLiveView (true);
        // The tap has had blocks to take before the view goes.
        const int before = blocks.load();
        EXPECT_TRUE (pumpUntil ([&] { return blocks.load() > before + 4; }, 60000));
        editor.reset();
    }
    processor->setMobileEditor (false);
    running = false;
    audio.join();
}
