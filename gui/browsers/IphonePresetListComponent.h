/*
 * Declares the bank table as one object that is its own table model, button listener and processor
 * listener, so painting, selection, clicks and name changes all arrive as calls on it. The row
 * selected last is kept beside the table, because the move buttons work from that number and not
 * from the table's selection.
 */
#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The mobile browser's "Presets" tab: the bank with "OK", "Cancel", and
// "Move Up" / "Move Down", which move the selected program one place.
class IphonePresetListComponent : public juce::Component,
                                  public juce::TableListBoxModel,
                                  public ZalAudioProcessor::Listener,
                                  public juce::Button::Listener
{
public:
    // The processor must not be null and must outlive the page, whose destructor still removes
    // itself as a listener.
    explicit IphonePresetListComponent (ZalAudioProcessor* processor);
    ~IphonePresetListComponent() override;

    juce::TableListBox& getTable() { return *table; }
    int getCurrentRow() const { return currentRow; }
    juce::TextButton& getOkButton() { return *okButton; }
    juce::TextButton& getCancelButton() { return *cancelButton; }
    juce::TextButton& getMoveUpButton() { return *moveUpButton; }
    juce::TextButton& getMoveDownButton() { return *moveDownButton; }

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    // Also called for the OK button, with -1 when nothing is selected, and for a double click.
    void returnKeyPressed (int lastRowSelected) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void programNameChanged (int index) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Takes 1 for down or -1 for up; the insert position is worked out for a single place only.
    void moveCurrentRow (int by);

    ZalAudioProcessor* processor;
    // Set from the current program, then by each single selection and each move.
    int currentRow = 0;
    std::unique_ptr<juce::TableListBox> table;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> moveDownButton;
    std::unique_ptr<juce::TextButton> moveUpButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphonePresetListComponent)
};
