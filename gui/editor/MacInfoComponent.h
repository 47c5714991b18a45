#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's information panel: the current program's comment, edited in
// place; every change is stored in the program at once. It follows program
// changes, so typing never writes one program's comment into another.
class MacInfoComponent : public juce::Component,
                         public juce::Button::Listener,
                         private ZalAudioProcessor::Listener,
                         private juce::AsyncUpdater
{
public:
    explicit MacInfoComponent (ZalAudioProcessor* processor);
    ~MacInfoComponent() override;

    // The panel's place over a main view: on the desktop view all of it but
    // a strip at the bottom (1752 x 888, leaving 72 pixels visible); on the
    // compact view all of it.
    static juce::Rectangle<int> boundsWithin (const juce::Component& view, bool compact);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::TextEditor& getCommentEditor() { return *commentEditor; }
    juce::TextButton& getCloseButton() { return *closeButton; }
    juce::Label& getTitleLabel() { return *titleLabel; }

private:
    void currentProgramChanged (int) override { triggerAsyncUpdate(); }
    void programDataChanged() override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    ZalAudioProcessor* processor;
    std::unique_ptr<juce::TextEditor> commentEditor;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::Label> titleLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacInfoComponent)
};
