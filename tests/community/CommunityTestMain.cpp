// Test main for the community client: JUCE's message manager on this thread,
// so messages the client posts are delivered while a test pumps the loop.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/TestHome.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    zaltest::usePrivateHomeWhenRunByHand();
    // No test here needs a display, and JUCE falls back to ":0" without one,
    // where another test's private X server may come and go: name one that
    // does not exist so components stay headless.
    setenv ("DISPLAY", "unix:65000", 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
