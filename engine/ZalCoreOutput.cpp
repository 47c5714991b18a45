// The output stage of each host sample: amplifiers, equaliser, exciter,
// stereo enhancer, DC blocker and master level.
#include "engine/ZalCore.h"

#include <cmath>

namespace
{
float clampToUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
float clampToSigned(float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : -1.0f; }

// Linear read of a masked delay line at a fractional position.
float readDelay(const float* line, uint32_t mask, float position)
{
    const int i = static_cast<int>(position);
    const float u = position - static_cast<float>(i);
    const float a = line[static_cast<uint32_t>(i) & mask];
    const float b = line[static_cast<uint32_t>(i + 1) & mask];
    return a + (b - a) * u;
}
}

void ZalCore::runOutputStage(const BackInputs& in, float input1, float input2, float& left, float& right)
{
    DspState& s = *dspState;

    // The amplifiers' inputs come in registers: read back from the state,
    // where the back half has just stored them one by one, the pair would
    // wait for both stores to leave the store queue.
    const float ampInput[2] = { input1, input2 };
    float frame = 0.0f;
    for (int a = 0; a < 2; ++a)
    {
        const float gain = clampToUnit((in.ampBreath[a] * in.breath * in.ampSubMod[a]
                                      + in.modAmpMaster + in.modAmp[a])
                                     * in.ampLevel[a]);
        frame += ampInput[a] * gain;
    }

    // Equaliser: high shelf, then low shelf.
    const float h = s.eqHighB0 * frame + s.eqHighB1 * s.eqX1 + s.eqHighA1 * s.eqHighY1;
    const float l = s.eqLowB0 * h + s.eqLowB1 * s.eqHighY1 + s.eqLowA1 * s.eqLowY1;
    s.eqX1 = frame;
    s.eqHighY1 = h;
    s.eqLowY1 = l;
    frame = l;

    // Exciter: the input delayed by D minus m times twice its second
    // difference over the delay.
    {
        const uint32_t size = s.exciterSize;
        const uint32_t mask = size - 1;
        const float level = clampToUnit(in.exciterFrequency + in.modExciterFrequency);
        const float delay = 1.0f + 20.0f * (1.0f - level);
        float position = static_cast<float>(s.exciterWriteIndex) - delay;
        if (position < 0.0f)
            position += static_cast<float>(size);
        float* line1 = s.exciterBuffer;
        float* line2 = s.exciterBuffer + size;
        const float d1 = readDelay(line1, mask, position);
        const float m = clampToSigned(in.exciterMix + in.modExciterMix);
        // At mix 0 the exciter is a pure delay: the second line is kept up
        // but not read.
        const float d2 = m != 0.0f ? readDelay(line2, mask, position) : 0.0f;
        line1[s.exciterWriteIndex] = frame;
        line2[s.exciterWriteIndex] = frame - d1;
        frame = d1 - 2.0f * m * (frame - d1 - d2);
        s.exciterWriteIndex = (s.exciterWriteIndex + 1) & mask;
    }

    // Enhancer: each side mixes in its own delayed copy (0 to 100 ms).
    float out[2];
    {
        const uint32_t size = s.enhancerSize;
        const uint32_t mask = size - 1;
        s.enhancerBuffer[s.enhancerWriteIndex] = frame;
        s.enhancerWriteIndex = (s.enhancerWriteIndex + 1) & mask;
        const float rate = static_cast<float>(sampleRate);
        const float m = clampToSigned(in.enhancerMix + in.modEnhancerMix);
        const float delays[2] = { in.enhancerDelay[0], in.enhancerDelay[1] };
        for (int side = 0; side < 2; ++side)
        {
            // At mix 0 both sides are the dry signal: nothing delayed is heard.
            if (m == 0.0f)
            {
                out[side] = frame;
                continue;
            }
            const float raw = delays[side] + in.modEnhancerDelay;
            const float delta = raw > 0.0f ? (raw < 0.1f ? raw : 0.1f) : 0.0f;
            float position = static_cast<float>(s.enhancerWriteIndex) - (1.0f + delta * rate);
            if (position < 0.0f)
                position += static_cast<float>(size);
            const float d = readDelay(s.enhancerBuffer, mask, position);
            out[side] = (1.0f - std::fabs(m)) * frame + m * d;
        }
    }

    // DC blocker and master level (square-law taper).
    const float master = in.masterLevel * in.masterLevel;
    for (int side = 0; side < 2; ++side)
    {
        const float y = out[side] - s.dcBlockerX1[side] + s.dcBlockerCoefficient[side] * s.dcBlockerY1[side];
        s.dcBlockerX1[side] = out[side];
        s.dcBlockerY1[side] = y;
        s.outputFrame[side] = y * master;
    }
    left = s.outputFrame[0];
    right = s.outputFrame[1];
}
