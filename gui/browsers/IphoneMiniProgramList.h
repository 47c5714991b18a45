#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZalAudioProcessor;

// The mobile view's "LIST" page: the bank three programs to a row; a tap makes
// the program current at once.
class IphoneMiniProgramList : public juce::Component, public juce::ListBoxModel
{
public:
    explicit IphoneMiniProgramList (ZalAudioProcessor* processor);
    ~IphoneMiniProgramList() override;

    juce::ListBox& getList() { return *list; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ZalAudioProcessor* processor;
    std::unique_ptr<juce::ListBox> list;
    int paintedRowWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneMiniProgramList)
};
