#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop browser's "Folder" tab: the programs found in the user program
// folder. Each time the tab shows, a walk of the folder starts; the table
// shows the list as it is and fills in when the walk ends, keeping the
// selected program selected. Committing one makes it the current sound; the
// bank and the current program index stay.
class MacUserPresetListComponent : public juce::Component,
                                   public juce::TableListBoxModel,
                                   public ZalAudioProcessor::Listener
{
public:
    explicit MacUserPresetListComponent (ZalAudioProcessor* processor);
    ~MacUserPresetListComponent() override;

    juce::TableListBox& getTable() { return *table; }

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;

    bool keyPressed (const juce::KeyPress& key) override;
    void programNameChanged (int index) override;
    void userProgramsChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void walkWhenShown();

    ZalAudioProcessor* processor;
    std::unique_ptr<juce::TableListBox> table;
    bool shown = false;
    juce::File selectedFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacUserPresetListComponent)
};
