/*
 * Measures how fast a pointer moves as a gesture ends: press sets the reference point, add stores
 * the step since the previous event in a ring, and getVelocity sums steps from the newest
 * backwards.
 */
#include "gui/sections/FlickSampler.h"

void FlickSampler::press (int x, juce::int64 timeMs)
{
    ringIndex = 0;
    sampleCount = 0;
    lastX = x;
    lastEventTime = timeMs;
}

void FlickSampler::add (int x, juce::int64 timeMs)
{
    dxRing[(size_t) ringIndex] = x - lastX;
    // A clock that steps back must not cancel time that really passed.
    dtRing[(size_t) ringIndex] = (int) juce::jlimit<juce::int64> (0, 1 << 30, timeMs - lastEventTime);
    ringIndex = (ringIndex + 1) % ringSize;
    ++sampleCount;
    lastX = x;
    lastEventTime = timeMs;
}

float FlickSampler::getVelocity() const
{
    const int available = juce::jmin (sampleCount, ringSize);
    juce::int64 dxSum = 0;
    juce::int64 dtSum = 0;
    for (int k = 0; k < available; ++k)
    {
        // Adding twice the ring size keeps the operand positive: ringIndex 0 with k 31 gives 32,
        // so slot 0.
        const auto slot = (size_t) ((ringIndex - 1 - k + 2 * ringSize) % ringSize);
        dxSum += dxRing[slot];
        dtSum += dtRing[slot];
        if (dtSum >= windowMs)
            break;
    }
    // Steps of 30 and 50 pixels over 40 and 60 ms give 80 / 100 = 0.8.
    return dtSum > 0 ? (float) dxSum / (float) dtSum : 0.0f;
}
