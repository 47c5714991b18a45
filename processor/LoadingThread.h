#pragma once

#include <juce_core/juce_core.h>

class ZalCore;

// Builds or loads the shared wave tables once, off the message thread; the
// processor stays silent while it runs.
class LoadingThread : public juce::Thread
{
public:
    explicit LoadingThread (ZalCore* engineToLoad);
    void run() override;

private:
    ZalCore* engine;
};
