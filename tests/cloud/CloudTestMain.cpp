// Test main for the cloud library: JUCE's message manager on this thread, so
// the outcomes the providers post are delivered while a test pumps the loop.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/TestHome.h"

int main(int argc, char** argv)
{
    zaltest::usePrivateHomeWhenRunByHand();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
