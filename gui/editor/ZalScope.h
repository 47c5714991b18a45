#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

// The views' audio scope: a one-channel juce::AudioVisualiserComponent that
// repaints at most 30 times a second, and only while what it shows can
// change: while sound arrives and until the last of it has scrolled out.
class ZalScope : public juce::AudioVisualiserComponent
{
public:
    ZalScope();

    // The audio tap (audio thread): notes whether the block was silent.
    // Call it after pushing the block.
    void noteBlock (const juce::AudioBuffer<float>& buffer) noexcept;
    // Shows the current content once (after a clear, for example).
    void refreshOnce() noexcept { pendingRepaint.store (true); }

    int getRepaintCount() const noexcept { return repaints; }

    static constexpr int repaintHz = 30;

private:
    void timerCallback() override;

    // Samples since the last sound, up to the length of the shown history.
    std::atomic<int> quietSamples { 1 << 30 };
    std::atomic<bool> pendingRepaint { false };
    bool shownActive = false;
    int repaints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalScope)
};
