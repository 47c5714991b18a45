#pragma once

#include "gui/settings/SettingsComponentBase.h"

// The settings overlay of the compact view: a title row over a tabbed pane
// with the four settings tabs (568 x 175 at the top of the view).
class IphoneSettingsComponent : public SettingsComponentBase, public juce::Button::Listener
{
public:
    explicit IphoneSettingsComponent (ZalAudioProcessor* processor);
    ~IphoneSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // The answer to "Quit App": only the standalone program quits.
    static void quitAnswered (int result);

    std::unique_ptr<juce::TextButton> closeTextButton;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<juce::TextButton> quitButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneSettingsComponent)
};
