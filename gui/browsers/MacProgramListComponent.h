#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MacPresetListComponent;

// The desktop program browser: bank, folder and community tabs in select
// mode; in write mode only the bank, with an "Overwrite" button. Select mode
// holds the compare snapshot from construction on, and the destructor
// returns to it unless a table committed first, so "X" or a closing editor
// always gives the sound back.
class MacProgramListComponent : public juce::Component,
                                public juce::Button::Listener,
                                private juce::ComponentListener,
                                private juce::ChangeListener
{
public:
    MacProgramListComponent (ZalAudioProcessor* processor, bool writeMode);
    ~MacProgramListComponent() override;

    bool isWriteMode() const { return writeMode; }
    juce::TabbedComponent& getTabs() { return *tabs; }
    juce::TextButton& getCloseButton() { return *closeButton; }
    juce::TextButton& getOverwriteButton() { return *overwriteButton; }
    juce::Label& getCaption() { return *caption; }
    MacPresetListComponent* getPresetList();

    // Gives the keyboard focus to the shown tab's table, so Escape and the
    // arrow keys work without a click first.
    void focusTable();

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    // An alert opened over the browser takes the focus; when it closes, the
    // table gets it back.
    void componentChildrenChanged (juce::Component& parent) override;
    // A click on a tab leaves the focus on the tab: the new table takes it.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isFrontmost() const;

    ZalAudioProcessor* processor;
    bool writeMode;
    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::Label> caption;
    std::unique_ptr<juce::TextButton> overwriteButton;
    juce::Component::SafePointer<juce::Component> watchedParent;
    bool covered = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacProgramListComponent)
};
