/*
 * Holds the parts of a compact main view of fixed logical size and passes out references to a
 * selection of them. The controls belong to the view through unique_ptr members, while painting,
 * layout, timer ticks and incoming audio blocks reach it through overridden virtual methods.
 * Button clicks and label edits arrive by way of the two JUCE listener interfaces, though label
 * edits are deliberately given an empty handler.
 */
#pragma once

#include "gui/editor/MainComponentBase.h"

#include <memory>

namespace kdjuce { class KdLed; }
// Only declared here, like KdLed above. A unique_ptr to such a type can be a member, but deleting
// it needs the full type, so the destructor has to be defined where both headers are included.
class ZalScope;

// The compact main view, 568 x 320, scaled by the editor window: section
// tabs whose frames page through the section pages, a program row, and the
// monitor area with the scope, the meters and the on-screen keyboard.
class IphoneMainComponent : public MainComponentBase,
                            public juce::Label::Listener,
                            public juce::Button::Listener
{
public:
    explicit IphoneMainComponent (ZalAudioProcessor* processor);
    ~IphoneMainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    // Pure virtual in juce::Label::Listener, so the class needs a body to be instantiable; a text
    // change does nothing through this route.
    void labelTextChanged (juce::Label*) override {}
    void audioBlockProcessed (const juce::AudioBuffer<float>& buffer) override;
    void childrenChanged() override;

    // Probes for the tests.
    juce::TabbedComponent& getSectionTabs() { return *sectionTabs; }
    // These accessors dereference their unique_ptr unchecked, so they may be called only once the
    // control exists, and the reference ends with the view.
    juce::Label& getProgramNameLabel() { return *programName; }
    juce::Label& getProgramNumberLabel() { return *programNumber; }
    juce::Label& getSizeLabel() { return *sizeLabel; }
    juce::Button& getSettingsButton() { return *settings; }
    juce::Button& getKeyboardButton() { return *keyboardToggle; }
    juce::Button& getExportButton() { return *exportButton; }
    juce::Button& getImportButton() { return *importButton; }
    juce::Button& getWriteButton() { return *write; }
    juce::Button& getInfoButton() { return *info; }
    juce::Button& getUploadButton() { return *upload; }
    juce::Button& getListButton() { return *programListButton; }
    juce::Button& getLiveViewButton() { return *liveViewToggle; }
    juce::Button& getPreviousButton() { return *previousProgram; }
    juce::Button& getNextButton() { return *nextProgram; }
    juce::Button& getOctaveUpButton() { return *octaveUp; }
    juce::Button& getOctaveDownButton() { return *octaveDown; }
    juce::MidiKeyboardComponent& getKeyboard() { return *keyboardComponent; }
    ZalScope& getScope() { return *scope; }
    kdjuce::KdLed& getBreathMeter() { return *breathLed; }

    // Unscaled units, available at compile time without an instance.
    static constexpr int viewWidth = 568;
    static constexpr int viewHeight = 320;

private:
    int meterTick = 0;

    // Members that still hold something after the destructor body are released in reverse order of
    // declaration, the scope last.
    std::unique_ptr<ZalScope> scope;
    std::unique_ptr<juce::Label> pitchBendCaption;
    std::unique_ptr<kdjuce::KdLed> pitchBendLed;
    std::unique_ptr<juce::Label> glideCaption;
    std::unique_ptr<kdjuce::KdLed> glideLed;
    std::unique_ptr<juce::Label> vibratoRawCaption;
    std::unique_ptr<kdjuce::KdLed> vibratoRawLed;
    std::unique_ptr<juce::Label> vibratoCaption;
    std::unique_ptr<kdjuce::KdLed> vibratoLed;
    std::unique_ptr<kdjuce::KdLed> breathLed;
    std::unique_ptr<juce::Label> breathCaption, monitorCaption, programName;
    std::unique_ptr<juce::TabbedComponent> sectionTabs;
    std::unique_ptr<juce::Label> sizeLabel;
    std::unique_ptr<juce::ImageButton> settings, keyboardToggle, exportButton, importButton;
    std::unique_ptr<juce::TextButton> previousProgram, nextProgram;
    std::unique_ptr<juce::ImageButton> write;
    std::unique_ptr<juce::Label> programNumber, version;
    std::unique_ptr<juce::ImageButton> info;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboardComponent;
    std::unique_ptr<juce::TextButton> octaveUp, octaveDown;
    std::unique_ptr<juce::ImageButton> programListButton;
    std::unique_ptr<juce::TextButton> liveViewToggle;
    std::unique_ptr<juce::ImageButton> upload;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneMainComponent)
};
