#include "ProcessorFixture.h"

using namespace zaltest;

// Guards against the per-block bypass forcing overwriting the user's own
// Bypass value of the effect, or the flag not taking effect.
TEST (BypassForcing, FlaggedEffectKeepsTheUsersBypassValue)
{
    auto processor = makeReadyProcessor();
    processor->setParameterPlainValue (210, 0.0f); // delay 1 runs by the user's choice
    processor->setFxBypass (2, true);
    render (*processor, 8, noteWithBreath (60));
    EXPECT_EQ (processor->getEffect (2).getParameter (0), 0.0f);
    EXPECT_EQ (processor->getParameterPlainValue (210), 0.0f);
    EXPECT_TRUE (processor->getEffect (2).isBypassForced());
    EXPECT_FALSE (processor->getEffect (1).isBypassForced());

    processor->setFxBypass (2, false);
    render (*processor, 1);
    EXPECT_FALSE (processor->getEffect (2).isBypassForced());
    EXPECT_FALSE (processor->getFxBypass (7));
}
