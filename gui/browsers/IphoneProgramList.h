#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The mobile program browser: "Presets" and "Community" tabs over an
// on-screen keyboard that plays the previewed programs with breath. Holds the
// compare snapshot from construction on; the tables commit or revert it, and
// the destructor returns to it when the overlay goes any other way (the
// editor closing), so no snapshot outlives the overlay.
class IphoneProgramList : public juce::Component,
                          public juce::MidiKeyboardState::Listener,
                          public juce::Button::Listener
{
public:
    // Gives away the keyboard focus of a newly shown page.
    class MyTab : public juce::TabbedComponent
    {
    public:
        MyTab() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop) {}
        void currentTabChanged (int newIndex, const juce::String& name) override;
    };

    explicit IphoneProgramList (ZalAudioProcessor* processor);
    ~IphoneProgramList() override;

    MyTab& getTabs() { return *tabs; }
    juce::MidiKeyboardComponent& getKeyboard() { return *keyboard; }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }
    juce::Button& getKeyboardButton() { return *keyboardButton; }
    juce::TextButton& getOctaveUpButton() { return *octaveUpButton; }
    juce::TextButton& getOctaveDownButton() { return *octaveDownButton; }
    bool isKeyboardShown() const { return keyboardShown; }

    void buttonClicked (juce::Button* button) override;
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void updateLayout();

private:
    void toggleKeyboard();

    ZalAudioProcessor* processor;
    juce::MidiKeyboardState keyboardState;
    bool keyboardShown = true;
    std::unique_ptr<MyTab> tabs;
    std::unique_ptr<juce::ImageButton> keyboardButton;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    std::unique_ptr<juce::TextButton> octaveUpButton;
    std::unique_ptr<juce::TextButton> octaveDownButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneProgramList)
};
