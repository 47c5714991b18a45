#pragma once

#include "gui/browsers/CommunityListBase.h"

// The mobile browser's "Community" tab: the shared patch list with "OK",
// "Cancel", and a search field that brings up the on-screen keyboard. The
// page takes the keyboard focus on a press so the keyboard goes away.
class IphoneCommunityListComponent : public CommunityListBase
{
public:
    explicit IphoneCommunityListComponent (ZalAudioProcessor* processor);
    ~IphoneCommunityListComponent() override;

    juce::TextButton& getOkButton() { return *okButton; }
    juce::TextButton& getCancelButton() { return *cancelButton; }

    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

private:
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneCommunityListComponent)
};
