#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZalAudioProcessor;

// The mobile write overlay: pick a slot three to a row, confirm "Overwrite",
// and the current program is stored there after the overwrite question.
class IphoneProgramListForWrite : public juce::Component, public juce::ListBoxModel, public juce::Button::Listener
{
public:
    explicit IphoneProgramListForWrite (ZalAudioProcessor* processor);
    ~IphoneProgramListForWrite() override;

    juce::ListBox& getList() { return *list; }
    int getSelectedSlot() const { return selectedSlot; }
    juce::TextButton& getOverwriteButton() { return *overwriteButton; }
    juce::TextButton& getCancelButton() { return *cancelButton; }
    juce::Label& getCaption() { return *caption; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void buttonClicked (juce::Button* button) override;

    // Removes this overlay from its view, which deletes it; soon, not under
    // the caller's stack.
    void close();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ZalAudioProcessor* processor;
    int selectedSlot = 0;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::TextButton> overwriteButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::Label> caption;
    int paintedRowWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneProgramListForWrite)
};
