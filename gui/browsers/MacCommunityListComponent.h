#pragma once

#include "gui/browsers/CommunityListBase.h"

// The desktop browser's "Community" tab: the shared patch list with a search
// field and its clear button.
class MacCommunityListComponent : public CommunityListBase
{
public:
    explicit MacCommunityListComponent (ZalAudioProcessor* processor);

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacCommunityListComponent)
};
