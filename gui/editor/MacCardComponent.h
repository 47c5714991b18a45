/*
 * Describes a main view that shows its sections side by side and owns them all, from section pages
 * and tabbed panes to knobs and meters. It extends the section editor base, so parameter changes,
 * timer ticks, audio blocks and button clicks come in through overrides that add the card's own
 * work to the inherited handling. Effect bypass is the state it tracks itself: an index table ties
 * tabs to parameters, and an atomic flag carries the news from whichever thread reports a change
 * to the async update that redraws the tabs.
 */
#pragma once

#include "gui/sections/IphoneEditorBase.h"

#include <array>
#include <atomic>
#include <memory>

namespace kdjuce { class KdLed; }
// An incomplete type here, as are ZalScope and KdLed, so the destructor that deletes them is
// defined in the .cpp, where the headers are included.
class ZalFxTabbedComponent;
class ZalScope;

// The desktop main view: one 1752 x 960 card with every section at once,
// scaled by the editor window and never reflowed. The section pages are the
// compact layout's, built without a flick listener.
class MacCardComponent : public IphoneEditorBase, public juce::Label::Listener
{
public:
    // The processor must not be null, as the constructor uses it at once; the second argument has
    // no effect.
    MacCardComponent (ZalAudioProcessor* processor, IphoneEditorBase::FlickListener* flickListener);
    ~MacCardComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Passes on every second tick only, so the meters run at half the timer's rate.
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void buttonClicked (juce::Button* button) override;
    // Required by juce::Label::Listener, where it is pure virtual.
    void labelTextChanged (juce::Label*) override {}
    void audioBlockProcessed (const juce::AudioBuffer<float>& buffer) override;
    void fxBypassChanged (int effectIndex, bool bypassed) override;
    void childrenChanged() override;

    // Whether effect tab i (1 to 5) should show its effect as active: its
    // Bypass parameter is off and the settings do not force it off.
    bool isEffectActive (int tabIndex) const;

    // Probes for the tests.
    ZalFxTabbedComponent& getEffectsPane() { return *effectsPane; }
    // References into owned controls, valid from the end of construction until the destructor
    // starts to release them.
    juce::TabbedComponent& getLfoModPane() { return *lfoModPane; }
    juce::TabbedComponent& getPitchRoutingPane() { return *pitchRoutingPane; }
    juce::Slider& getEqLowKnob() { return *eqLowKnob; }
    juce::Slider& getEqHighKnob() { return *eqHighKnob; }
    juce::Slider& getTuneKnob() { return *tuneKnob; }
    juce::Slider& getLevelKnob() { return *levelKnob; }
    juce::Slider& getBreathResponseKnob() { return *breathResponseKnob; }
    juce::Label& getProgramNameLabel() { return *programName; }
    juce::Label& getProgramNumberLabel() { return *programNumber; }
    juce::Button& getBrowseButton() { return *browseButton; }
    juce::Button& getSettingsButton() { return *settings; }
    juce::Button& getExportButton() { return *exportButton; }
    juce::Button& getImportButton() { return *importButton; }
    juce::Button& getWriteButton() { return *write; }
    juce::Button& getInfoButton() { return *info; }
    juce::Button& getUploadButton() { return *upload; }
    juce::Button& getPreviousButton() { return *previousProgram; }
    juce::Button& getNextButton() { return *nextProgram; }
    juce::MidiKeyboardComponent& getKeyboard() { return *keyboardComponent; }
    ZalScope& getScope() { return *scope; }
    kdjuce::KdLed& getBreathMeter() { return *breathLed; }
    const juce::Array<int>& getFxBypassParameterIndices() const { return fxBypassParameterIndices; }

    // Three columns of 568, two gaps of 8 and two margins of 16 add up to 1752.
    static constexpr int cardWidth = 1752;
    // The keyboard row starts at 896 and is 64 high, so it ends on the bottom edge.
    static constexpr int cardHeight = 960;

private:
    // Touches components, so it belongs on the message thread; other threads set bypassDirty and
    // trigger the async update instead.
    void updateEffectIndicators();

    // Entry i belongs to effect tab i. Entry 0 is -1, a filler for the exciter.
    juce::Array<int> fxBypassParameterIndices;
    // Starts true so that the first async update sets the indicators even if no bypass has changed
    // yet.
    std::atomic<bool> bypassDirty { true };
    // Set once the bypass listeners are attached; the destructor removes them only if it is true.
    bool listeningToBypass = false;
    int meterTick = 0;

    // Slots 0 to 3 hold the oscillators, 4 to 6 the filters, 7 the amplifier and 8 to 11 the
    // envelopes.
    std::array<std::unique_ptr<IphoneEditorBase>, 12> sectionPages;
    std::unique_ptr<ZalFxTabbedComponent> effectsPane;
    std::unique_ptr<juce::Label> productLabel;
    std::unique_ptr<juce::TabbedComponent> lfoModPane;
    std::unique_ptr<juce::Slider> eqLowKnob;
    std::unique_ptr<juce::TabbedComponent> pitchRoutingPane;
    std::unique_ptr<juce::Label> subtitle, eqLowCaption;
    std::unique_ptr<juce::Slider> eqHighKnob;
    std::unique_ptr<juce::Label> eqHighCaption;
    std::unique_ptr<juce::Slider> tuneKnob;
    std::unique_ptr<juce::Label> tuneCaption;
    std::unique_ptr<juce::Slider> levelKnob;
    std::unique_ptr<juce::Label> levelCaption;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboardComponent;
    // Also reached from audioBlockProcessed(), so it may be released only after the processor
    // listener has been removed.
    std::unique_ptr<ZalScope> scope;
    std::unique_ptr<juce::TextButton> browseButton;
    std::unique_ptr<juce::Label> programName, programNumber, version;
    std::unique_ptr<juce::TextButton> previousProgram, nextProgram;
    std::unique_ptr<juce::ImageButton> settings, exportButton, importButton, write, info;
    std::unique_ptr<juce::Label> breathCaption;
    std::unique_ptr<kdjuce::KdLed> breathLed;
    std::unique_ptr<juce::Label> glideCaption;
    std::unique_ptr<kdjuce::KdLed> glideLed;
    std::unique_ptr<juce::Label> pitchBendCaption;
    std::unique_ptr<kdjuce::KdLed> pitchBendLed;
    std::unique_ptr<juce::Label> monitorCaption, vibratoCaption;
    std::unique_ptr<kdjuce::KdLed> vibratoLed;
    std::unique_ptr<juce::TextButton> octaveUp, octaveDown;
    std::unique_ptr<juce::Label> vibratoRawCaption;
    std::unique_ptr<kdjuce::KdLed> vibratoRawLed;
    std::unique_ptr<juce::ImageButton> upload;
    std::unique_ptr<juce::Slider> breathResponseKnob;
    std::unique_ptr<juce::Label> breathResponseCaption, hostPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacCardComponent)
};
