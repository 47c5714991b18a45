#include "effects/ReverbTank.h"

#include <algorithm>

namespace
{
// Pulls a value that decays towards zero out of the denormal range the way
// the reference network does (add and take away a tenth; it also rounds).
inline float undenormalise(float x)
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}
}

void ReverbTank::Line::setSize(int newSize)
{
    newSize = std::max(newSize, 1);
    if (newSize != size)
    {
        index = 0;
        buffer.assign(static_cast<size_t>(newSize), 0.0f);
        size = newSize;
    }
    clear();
}

void ReverbTank::Line::clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }

ReverbTank::ReverbTank()
{
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void ReverbTank::setParameters(const Parameters& p)
{
    const float wet = p.wetLevel * 3.0f;
    dryGain.setTargetValue(p.dryLevel * 2.0f);
    wetGain1.setTargetValue(0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - p.width));
    gain = p.freezeMode >= 0.5f ? 0.0f : 0.015f;
    parameters = p;
    updateDamping();
}

void ReverbTank::updateDamping()
{
    if (parameters.freezeMode >= 0.5f)
    {
        damping.setTargetValue(0.0f);
        feedback.setTargetValue(1.0f);
    }
    else
    {
        damping.setTargetValue(parameters.damping * 0.4f);
        feedback.setTargetValue(parameters.roomSize * 0.28f + 0.7f);
    }
}

void ReverbTank::setSampleRate(double sampleRate)
{
    static constexpr short combTunings[numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static constexpr short allPassTunings[numAllPasses] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int rate = static_cast<int>(sampleRate);
    for (int i = 0; i < numCombs; ++i)
    {
        comb[0][i].setSize((rate * combTunings[i]) / 44100);
        comb[1][i].setSize((rate * (combTunings[i] + stereoSpread)) / 44100);
        combLast[0][i] = combLast[1][i] = 0.0f;
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][i].setSize((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset(sampleRate, 0.01);
}

void ReverbTank::reset()
{
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < numCombs; ++i)
        {
            comb[side][i].clear();
            combLast[side][i] = 0.0f;
        }
        for (auto& line : allPass[side])
            line.clear();
    }
}

void ReverbTank::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const float input = (left[n] + right[n]) * gain;
        const float damp = damping.getNextValue();
        const float feedbackLevel = feedback.getNextValue();
        const float keep = 1.0f - damp;

        float out[2];
        for (int side = 0; side < 2; ++side)
        {
            // The combs are independent: each side's eight run side by side,
            // and their outputs are added in order.
            float sum = 0.0f;
            for (int j = 0; j < numCombs; ++j)
            {
                Line& line = comb[side][j];
                float* slot = line.buffer.data() + line.index;
                const float output = *slot;
                const float last = undenormalise(output * keep + combLast[side][j] * damp);
                combLast[side][j] = last;
                *slot = undenormalise(input + last * feedbackLevel);
                if (++line.index == line.size)
                    line.index = 0;
                sum += output;
            }
            for (int j = 0; j < numAllPasses; ++j)
            {
                Line& line = allPass[side][j];
                float* slot = line.buffer.data() + line.index;
                const float buffered = *slot;
                *slot = undenormalise(sum + buffered * 0.5f);
                if (++line.index == line.size)
                    line.index = 0;
                sum = buffered - sum;
            }
            out[side] = sum;
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();
        left[n] = out[0] * wet1 + out[1] * wet2 + left[n] * dry;
        right[n] = out[1] * wet1 + out[0] * wet2 + right[n] * dry;
    }
}
