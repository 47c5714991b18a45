#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The default program's held note with full breath, filter 3 off but set to a mix of `mix`
// (0 leaves its chain's tap unread), its ramps finished.
void playWithFilter3Off(RenderFixture& f, float mix)
{
    ZalCore& c = f.core();
    for (unsigned i = 0; i < 200; ++i)
        c.setParameter(i, ZalCore::getParameterInfo(i)->defaultValue);
    c.setParameter(47, 0.0f); // filter 3 off
    c.setParameter(49, 5.0f); // frequency
    c.setParameter(50, 0.0f); // resonance
    c.setParameter(51, mix);
    c.beginAudioBlock();
    c.handleMidiMessage(0xB0, 2, 127, 0);
    c.handleMidiMessage(0x90, 60, 100, 0);
}

float chainPeak(const std::vector<float>& signal)
{
    float p = 0.0f;
    for (float v : signal)
        p = std::max(p, std::fabs(v));
    return p;
}

std::vector<float> renderSamples(ZalCore& c, int count)
{
    std::vector<float> left(count), right(count), silence(256, 0.0f);
    for (int start = 0; start < count; start += 256)
    {
        c.beginAudioBlock();
        const float* inputs[2] = { silence.data(), silence.data() };
        float* outputs[2] = { left.data() + start, right.data() + start };
        c.render(inputs, outputs, std::min(256, count - start));
    }
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
}

// Guards the deferred chain updates: while the tap is unread they wait and
// run four at a time, and the moment the tap is read again every waiting
// update must have run. Engine A reads the tap every sample (a mix with
// filter 3 off changes nothing audible); engine B leaves it unread until
// filter 3 comes on at a point that leaves 0 to 4 updates waiting. From then
// on both must sound the same, at every oversampling factor.
TEST(Filter3Chain, WaitingUpdatesLeaveTheChainAsUpdatesEverySampleWould)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (int switchAt : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 301 })
        {
            RenderFixture a(rate), b(rate);
            playWithFilter3Off(a, 5.0f);
            playWithFilter3Off(b, 0.0f);
            const int settle = static_cast<int>(0.1 * rate);
            ASSERT_EQ(renderSamples(a.core(), settle + switchAt), renderSamples(b.core(), settle + switchAt));
            ASSERT_EQ(b.state().filter3TapRead, 0);

            for (RenderFixture* f : { &a, &b })
            {
                DspState& s = f->state();
                s.filter3Enabled = s.filter3EnabledSmoothed = 1.0f;
                s.filter3Mix = s.filter3MixSmoothed = 0.5f;
            }
            const std::vector<float> heardA = renderSamples(a.core(), 2000);
            const std::vector<float> heardB = renderSamples(b.core(), 2000);
            ASSERT_GT(chainPeak(heardA), 0.01f);
            EXPECT_EQ(heardA, heardB) << rate << " Hz, switched after " << switchAt;
        }
}
