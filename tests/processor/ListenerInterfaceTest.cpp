#include "ProcessorFixture.h"

#include <thread>

using namespace zaltest;

namespace
{
struct TapProbe : ZalAudioProcessor::Listener
{
    std::atomic<int> blocks { 0 };
    std::atomic<float> peak { 0.0f };
    std::vector<int> switches;
    void audioBlockProcessed (const juce::AudioBuffer<float>& block) override
    {
        ++blocks;
        peak = juce::jmax (peak.load(), zaltest::peak (block));
    }
    void functionSwitchPressed (int number) override { switches.push_back (number); }
};
} // namespace

// Guards against the audio tap running without an editor, or more than once
// per block, or before the clipping.
TEST (ListenerInterface, AudioTapOnlyWhileAnEditorExists)
{
    auto processor = makeReadyProcessor();
    driveBeyondFullScale (*processor);
    TapProbe probe;
    processor->addListener (&probe);
    processor->addListener (&probe);

    render (*processor, 4, noteWithBreath (60));
    EXPECT_EQ (probe.blocks.load(), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    render (*processor, 50);
    EXPECT_EQ (probe.blocks.load(), 50) << "registered twice, called once";
    EXPECT_EQ (probe.peak.load(), 1.0f);

    editor.reset();
    render (*processor, 4);
    EXPECT_EQ (probe.blocks.load(), 50);

    processor->removeListener (&probe);
    editor.reset (processor->createEditor());
    render (*processor, 4);
    EXPECT_EQ (probe.blocks.load(), 50) << "one removal unregisters";
}

// Guards against a view being called from the audio thread after it
// unregistered (and was destroyed) while audio runs.
TEST (ListenerInterface, AddRemoveWhileAudioRuns)
{
    auto processor = makeReadyProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());

    struct View : ZalAudioProcessor::Listener
    {
        std::atomic<bool> gone { false };
        std::atomic<int>* violations = nullptr;
        void audioBlockProcessed (const juce::AudioBuffer<float>&) override
        {
            if (gone.load())
                ++*violations;
        }
    };
    std::atomic<int> violations { 0 };
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (running.load())
            processor->processBlock (buffer, midi);
    });

    for (int i = 0; i < 300; ++i)
    {
        auto view = std::make_unique<View>();
        view->violations = &violations;
        processor->addListener (view.get());
        std::this_thread::yield();
        processor->removeListener (view.get());
        view->gone = true;
        view.reset(); // a destroyed view must never be reached
    }
    running = false;
    audio.join();
    EXPECT_EQ (violations.load(), 0);
}

// Guards against switch messages that are too short or not a press reaching
// the listeners.
TEST (ListenerInterface, FunctionSwitchMessages)
{
    auto processor = makeProcessor();
    TapProbe probe;
    processor->addListener (&probe);
    for (const auto* message : { "F31", "F30", "X31", "F3", "", "F71x" })
        processor->switchEncMessageReceived (0, message);
    EXPECT_EQ (probe.switches, (std::vector<int> { 3, 7 }));
    processor->removeListener (&probe);
}
