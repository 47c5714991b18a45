#include "RenderFixture.h"

#include <vector>

namespace
{
void renderSeconds(ZalCore& core, double rate, double seconds)
{
    std::vector<float> left(512), right(512);
    float* outputs[2] = { left.data(), right.data() };
    for (int done = 0; done < static_cast<int>(seconds * rate); done += 512)
    {
        core.beginAudioBlock();
        core.render(nullptr, outputs, 512);
    }
}
}

// Guards against a destination keeping its last modulation once no slot
// feeds it: after its slot moves to another destination, or fades to depth
// zero, the field is exactly zero again, while a live slot still writes.
TEST(ModulationMatrix, DestinationsNoSlotFeedsReturnToZero)
{
    RenderFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.setParameter(84, 11.0f); // slot 1 source 1: gate
    core.setParameter(85, 0.0f);  // source 2: none
    core.setParameter(86, 41.0f); // destination: exciter frequency
    core.setParameter(87, 5.0f);  // depth
    core.beginAudioBlock();
    core.handleMidiMessage(0xB0, 2, 100, 0);
    core.handleMidiMessage(0x90, 60, 100, 0);
    renderSeconds(core, fx.rate, 0.1);
    EXPECT_NE(s.modExciterFrequency, 0.0f);

    core.setParameter(86, 44.0f); // destination: enhancer mix
    renderSeconds(core, fx.rate, 0.02);
    EXPECT_EQ(s.modExciterFrequency, 0.0f);
    EXPECT_NE(s.modEnhancerMix, 0.0f);

    core.setParameter(87, 0.0f);
    renderSeconds(core, fx.rate, 0.1);
    EXPECT_EQ(s.modEnhancerMix, 0.0f);
    EXPECT_EQ(s.modDepthSmoothed[0], 0.0f);
}
