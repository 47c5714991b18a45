#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Turns the x positions and times of one press-drag-release gesture into a
// release velocity: the newest samples that span at least 100 ms (at most
// 32 of them). Positions must come from coordinates that stay put while the
// page follows the finger (the screen's), or the page's own movement cancels
// the finger's and the velocity comes out near zero.
class FlickSampler
{
public:
    static constexpr int ringSize = 32;
    static constexpr int windowMs = 100;

    // Starts a gesture: forgets every sample of the previous one.
    void press (int x, juce::int64 timeMs);
    // One sample: the difference to the previous event.
    void add (int x, juce::int64 timeMs);
    // Pixels per millisecond over the newest samples; 0 when no time passed.
    float getVelocity() const;

    int getSampleCount() const { return sampleCount; }

private:
    int lastX = 0;
    juce::int64 lastEventTime = 0;
    std::array<int, ringSize> dxRing {};
    std::array<int, ringSize> dtRing {};
    int ringIndex = 0;
    int sampleCount = 0;
};
