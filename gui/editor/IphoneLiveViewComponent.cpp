/*
 * Builds a performance screen, lends raw pointers to its controls to MainComponentBase and lets
 * the base run them. The constructor has to create the controls, fill the base's pointers and set
 * the size before it calls setUpControls(). The destructor cuts the callbacks first, then clears
 * the pointers, then deletes the controls. Clicks, timer ticks and audio blocks arrive here, get a
 * small local step and go on to the base, except for the click that closes the view and every
 * other tick.
 */
#include "gui/editor/IphoneLiveViewComponent.h"

#include "gui/editor/ViewControls.h"
#include "gui/editor/ZalScope.h"

IphoneLiveViewComponent::IphoneLiveViewComponent (ZalAudioProcessor* p) : MainComponentBase (p)
{
    using namespace zal::views;
    const auto left = juce::Justification::centredLeft;
    constexpr juce::uint32 buttonColour = 0xff505050;

    scope = std::make_unique<ZalScope>();
    addAndMakeVisible (*scope);
    mainViewButton = textButton (*this, *this, "MAIN VIEW", buttonColour, { 8, 280, 72, 24 });
    prevButton = textButton (*this, *this, "<", buttonColour, { 16, 72, 120, 112 });
    nextButton = textButton (*this, *this, ">", buttonColour, { 152, 72, 120, 112 });
    pitchBendLabel = label (*this, "PITCH B.", 15.0f, left, { 296, 168, 72, 16 });
    pitchBendLed = meter (*this, true, { 376, 168, 176, 16 });
    glideLabel = label (*this, "GLIDE", 15.0f, left, { 296, 144, 72, 16 });
    glideLed = meter (*this, false, { 376, 144, 176, 16 });
    vibratoRawLabel = label (*this, "VIB.RAW", 15.0f, left, { 296, 120, 72, 16 });
    vibratoRawLed = meter (*this, false, { 376, 120, 176, 16 });
    vibratoLabel = label (*this, "VIBRATO", 15.0f, left, { 296, 96, 72, 16 });
    vibratoLed = meter (*this, true, { 376, 96, 176, 16 });
    breathLed = meter (*this, false, { 376, 72, 176, 16 });
    breathLabel = label (*this, "BREATH", 15.0f, left, { 296, 72, 72, 16 });
    programNameText = label (*this, "Program Name", 50.0f, left, { 120, 8, 432, 56 });
    programNumberText = label (*this, "000", 50.0f, juce::Justification::centredRight, { 16, 8, 104, 56 });
    keyboardComponent = std::make_unique<juce::MidiKeyboardComponent> (keyboardState,
                                                                      juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboardComponent->setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboardComponent);
    // Created without bounds because its place depends on the width; resized() sets it, as it does
    // for the scope and the keyboard.
    octaveUp = textButton (*this, *this, ">", buttonColour);
    octaveDown = textButton (*this, *this, "<", buttonColour, { 0, 200, 29, 64 });
    // 15 is all four connected-edge flags together (1 + 2 + 4 + 8), which asks for square corners.
    for (auto* b : { octaveUp.get(), octaveDown.get() })
        b->setConnectedEdges (15);
    // Covers exactly the two labels of the top line: the number takes x 16 to 120, the name 120 to
    // 552, and this button 16 to 552.
    programListArea = iconButton (*this, *this, nullptr, { 16, 8, 536, 56 });

    // Non-owning: the unique_ptr members keep the controls alive, and the base reaches them
    // through these pointers.
    visualiser = scope.get();
    prevProgramButton = prevButton.get();
    nextProgramButton = nextButton.get();
    pitchBendMeter = pitchBendLed.get();
    glideMeter = glideLed.get();
    vibratoRawMeter = vibratoRawLed.get();
    vibratoMeter = vibratoLed.get();
    breathMeter = breathLed.get();
    programNameLabel = programNameText.get();
    programNumberLabel = programNumberText.get();
    keyboard = keyboardComponent.get();
    octaveUpButton = octaveUp.get();
    octaveDownButton = octaveDown.get();
    listButton = programListArea.get();

    // A size change calls resized() at once, so the controls it places must exist by now.
    setSize (568, 320);
    setUpControls();
}

IphoneLiveViewComponent::~IphoneLiveViewComponent()
{
    // The audio tap first: the scope must not be reached while it goes.
    processor->removeListener (this);
    keyboardState.removeListener (this);
    stopTimer();
    cancelPendingUpdate();
    // Cleared before the owners below let go, so that the base is not left with dangling pointers.
    // A pointer newly set in the constructor needs clearing here as well.
    visualiser = nullptr;
    prevProgramButton = nextProgramButton = octaveUpButton = octaveDownButton = listButton = nullptr;
    pitchBendMeter = glideMeter = vibratoRawMeter = vibratoMeter = breathMeter = nullptr;
    programNameLabel = programNumberLabel = nullptr;
    keyboard = nullptr;

    scope.reset();
    mainViewButton.reset();
    prevButton.reset();
    nextButton.reset();
    pitchBendLabel.reset();
    pitchBendLed.reset();
    glideLabel.reset();
    glideLed.reset();
    vibratoRawLabel.reset();
    vibratoRawLed.reset();
    vibratoLabel.reset();
    vibratoLed.reset();
    breathLed.reset();
    breathLabel.reset();
    programNameText.reset();
    programNumberText.reset();
    keyboardComponent.reset();
    octaveUp.reset();
    octaveDown.reset();
    programListArea.reset();
}

void IphoneLiveViewComponent::resized()
{
    // Of the controls placed below, octaveUp is created last, so this one test covers the scope
    // and the keyboard too.
    if (octaveUp == nullptr)
        return;
    const int w = getWidth();
    scope->setBounds (0, 264, w, 56);
    // Centred: at w = 568 the keys run from x 29 to 539, exactly filling the gap between the two
    // 29-wide octave buttons.
    keyboardComponent->setBounds (w / 2 - 255, 200, 510, 64);
    octaveUp->setBounds (w - 29, 200, 29, 64);
    MainComponentBase::resized();
}

void IphoneLiveViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void IphoneLiveViewComponent::buttonClicked (juce::Button* button)
{
    if (button == mainViewButton.get())
    {
        // Deletes this view: nothing of it may be touched afterwards.
        if (auto* parent = dynamic_cast<MainComponentBase*> (getParentComponent()))
            parent->showLiveView (false);
        return;
    }
    MainComponentBase::buttonClicked (button);
}

void IphoneLiveViewComponent::timerCallback()
{
    // Passes on every second tick: 1 & 1 is 1 and is dropped, 2 & 1 is 0 and reaches the base.
    if ((++meterTick & 1) == 0)
        MainComponentBase::timerCallback();
}

void IphoneLiveViewComponent::audioBlockProcessed (const juce::AudioBuffer<float>& buffer)
{
    MainComponentBase::audioBlockProcessed (buffer);
    if (auto* s = scope.get())
        s->noteBlock (buffer);
}
