/*
 * Declares a view that owns its controls through unique_ptr members while the base class works on
 * the same objects through raw pointers. It listens to its own buttons and overrides the base's
 * timer and audio hooks to add its own step to them.
 */
#pragma once

#include "gui/editor/MainComponentBase.h"

#include <memory>

namespace kdjuce { class KdLed; }
class ZalScope;

// The live view a main view lays over itself: big program stepping and
// display, big meters, the scope and an always-shown keyboard. What it does
// comes from the view base; it only builds the controls.
class IphoneLiveViewComponent : public MainComponentBase, public juce::Button::Listener
{
public:
    explicit IphoneLiveViewComponent (ZalAudioProcessor* processor);
    // Defined in the .cpp file: KdLed and ZalScope are only forward declared here, and a
    // unique_ptr needs the complete type to delete its object.
    ~IphoneLiveViewComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void audioBlockProcessed (const juce::AudioBuffer<float>& buffer) override;

    // These accessors dereference without a test. They hold once the constructor has finished, and
    // their references end with the view.
    juce::Button& getMainViewButton() { return *mainViewButton; }
    juce::Button& getPreviousButton() { return *prevButton; }
    juce::Button& getNextButton() { return *nextButton; }
    juce::Button& getProgramListArea() { return *programListArea; }
    juce::Label& getProgramNameLabel() { return *programNameText; }
    juce::Label& getProgramNumberLabel() { return *programNumberText; }
    juce::MidiKeyboardComponent& getKeyboard() { return *keyboardComponent; }
    kdjuce::KdLed& getPitchBendMeter() { return *pitchBendLed; }
    kdjuce::KdLed& getBreathMeter() { return *breathLed; }
    ZalScope& getScope() { return *scope; }

private:
    // Timer ticks so far; only the lowest bit is read, to let every second tick through.
    int meterTick = 0;

    // The destructor resets these owners explicitly, after the base's pointers to them are
    // cleared.
    std::unique_ptr<ZalScope> scope;
    std::unique_ptr<juce::TextButton> mainViewButton, prevButton, nextButton;
    std::unique_ptr<juce::Label> pitchBendLabel;
    std::unique_ptr<kdjuce::KdLed> pitchBendLed;
    std::unique_ptr<juce::Label> glideLabel;
    std::unique_ptr<kdjuce::KdLed> glideLed;
    std::unique_ptr<juce::Label> vibratoRawLabel;
    std::unique_ptr<kdjuce::KdLed> vibratoRawLed;
    std::unique_ptr<juce::Label> vibratoLabel;
    std::unique_ptr<kdjuce::KdLed> vibratoLed, breathLed;
    std::unique_ptr<juce::Label> breathLabel, programNameText, programNumberText;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboardComponent;
    std::unique_ptr<juce::TextButton> octaveUp, octaveDown;
    std::unique_ptr<juce::ImageButton> programListArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneLiveViewComponent)
};
