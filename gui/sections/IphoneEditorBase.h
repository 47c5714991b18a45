#pragma once

#include "gui/editor/MainComponentBase.h"
#include "gui/sections/FlickSampler.h"
#include "gui/sections/ParameterBinding.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <initializer_list>
#include <memory>

// Base of every section page and of the desktop view: ties child controls to
// host parameters by index in both directions, and turns horizontal drags on
// the page into flicks for the paging frame.
//
// Control to parameter: a user's knob drag, choice or switch click writes the
// plain value; nothing else does. Parameter to control: a change marks the
// bindings dirty (any thread), and the page's asynchronous update sets the
// dirty controls without notification, so a refresh never writes back.
class IphoneEditorBase : public MainComponentBase,
                         public juce::AudioProcessorParameter::Listener,
                         public juce::Slider::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener
{
public:
    class FlickListener
    {
    public:
        virtual ~FlickListener() = default;
        virtual void flickStarted() {}
        // totalDx: the pointer's travel since the press, in pixels (right positive).
        virtual void flickMoved (int totalDx) { juce::ignoreUnused (totalDx); }
        // velocity: pixels per millisecond over the gesture's last 100 ms.
        virtual void flickEnded (int totalDx, float velocity) { juce::ignoreUnused (totalDx, velocity); }
    };

    IphoneEditorBase (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneEditorBase() override;

    void bindParameter (int parameterIndex, juce::Component* control);
    int findParameterIndex (juce::Component* control) const;
    int getNumBindings() const { return bindings.size(); }
    const ParameterBinding& getBinding (int index) const { return *bindings.getUnchecked (index); }

    // Marks every binding dirty and schedules the update; the frames call it
    // whenever they put a page on screen.
    virtual void refreshAllControls();

    // Shared control handlers (message thread).
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    // Any thread.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void setUpControls() override;
    void handleAsyncUpdate() override;

    // Processor callbacks that may come from a host thread (state restore):
    // they only leave a flag there and the update acts on the message thread.
    void knobModeChanged (int mode) override;
    // A load sets the parameters without telling their listeners.
    void programDataChanged() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;

    static constexpr int pageWidth = 568;
    static constexpr int pageHeight = 143;
    static constexpr int timerIntervalMs = 20;

protected:
    // Control factories of the construction pattern: each control is added
    // as a visible child; the page owns it through the returned pointer.
    std::unique_ptr<juce::Label> createTitle (const juce::String& text, juce::Rectangle<int> bounds = {});
    std::unique_ptr<juce::Label> createCaption (const juce::String& text,
                                                juce::Justification justification = juce::Justification::centred);
    std::unique_ptr<juce::Slider> createKnob (double minimum, double maximum, double interval, juce::uint32 thumbColour);
    std::unique_ptr<juce::ToggleButton> createSwitch (const juce::String& text, juce::Rectangle<int> bounds = {});
    std::unique_ptr<juce::ComboBox> createChoiceBox (std::initializer_list<const char*> placeholders,
                                                     juce::Rectangle<int> bounds = {},
                                                     juce::Justification justification
                                                     = juce::Justification::centredLeft);

    // Called on the message thread when the page starts or stops being on
    // screen; the base runs the timer only while it is.
    virtual void showingChanged (bool nowShowing);
    // Work that arrived as flags from other threads; the update runs it.
    virtual void handlePendingFlags() {}

    ZalAudioProcessor* getAudioProcessor() const { return processor; }

    // Stops every parameter callback; returns once none can still run. A page
    // that overrides parameterValueChanged calls it first in its destructor,
    // so no host thread reaches the override while the page is torn down.
    void detachFromParameters();

private:
    struct ShowingWatcher : juce::ComponentMovementWatcher
    {
        explicit ShowingWatcher (IphoneEditorBase& o) : juce::ComponentMovementWatcher (&o), owner (o) {}
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override { owner.updateShowingState(); }
        IphoneEditorBase& owner;
    };

    void updateShowingState();
    void applyBinding (ParameterBinding& binding);
    void writeAsOneGesture (int index, float plainValue);
    int screenXOf (const juce::MouseEvent& e);
    int travelOf (const juce::MouseEvent& e);

    juce::OwnedArray<ParameterBinding> bindings;
    FlickListener* const flickListener;
    FlickSampler flick;
    float pressScreenX = 0.0f;
    bool wasShowing = false;
    bool controlsSetUp = false;
    bool attachedToParameters = true;
    std::atomic<int> pendingKnobMode { -1 };
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneEditorBase)
};
