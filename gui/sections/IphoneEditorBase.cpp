/*
 * Links a page's controls to host parameters and turns drags on the page into flicks. A derived
 * page creates its controls with the factories, binds them, then calls setUpControls, which fills
 * the bound choice boxes and schedules the first refresh. User edits go straight to the processor
 * through the control handlers. Parameter changes going the other way only set a binding's dirty
 * flag, and handleAsyncUpdate later reads the value and sets the control.
 */
#include "gui/sections/IphoneEditorBase.h"

#include "addons/widgets/KdLed.h"
#include "gui/editor/ZalLookAndFeel.h"
#include "processor/ZalAudioProcessor.h"

#include <cmath>

namespace
{
const juce::Colour pageColour { 0xff323e44 };
// White at alpha 0xc0, about 75 percent opaque.
const juce::Colour captionColour { 0xc0ffffff };
} // namespace

IphoneEditorBase::IphoneEditorBase (ZalAudioProcessor* p, FlickListener* listener)
    : MainComponentBase (p), flickListener (listener)
{
    processor->addListener (this);
    // Presses on a page start flicks; they never take the keyboard focus.
    setMouseClickGrabsKeyboardFocus (false);
    // Until setUpControls has run, the base's showingChanged ignores what the watcher leads to.
    showingWatcher = std::make_unique<ShowingWatcher> (*this);
}

IphoneEditorBase::~IphoneEditorBase()
{
    // The watcher goes first, so no showing change arrives during the teardown.
    showingWatcher.reset();
    processor->removeListener (this);
    detachFromParameters();
    // Parameter callbacks walk the bindings, possibly on a host thread, so these are removed only
    // after detaching.
    for (int i = bindings.size(); --i >= 0;)
        bindings.remove (i);
    // This comes last, to drop an update that a callback triggered before the listeners were
    // removed.
    cancelPendingUpdate();
}

void IphoneEditorBase::detachFromParameters()
{
    // A derived destructor may have detached already; the base's own call then does nothing.
    if (! attachedToParameters)
        return;
    attachedToParameters = false;
    // A parameter's listener lock is held while it calls its listeners.
    auto& parameters = processor->getParameters();
    // removeListener waits for that lock, so when the loop ends no callback is still running. An
    // index outside the parameter list yields null and is skipped.
    for (auto* binding : bindings)
        if (auto* parameter = parameters[binding->parameterIndex])
            parameter->removeListener (this);
}

void IphoneEditorBase::bindParameter (int parameterIndex, juce::Component* control)
{
    // The binding is kept even when no parameter has this index; only the listener is left out
    // then.
    bindings.add (new ParameterBinding (parameterIndex, control));
    if (auto* parameter = processor->getParameters()[parameterIndex])
        parameter->addListener (this);
}

int IphoneEditorBase::findParameterIndex (juce::Component* control) const
{
    // The first match wins, so a control should be bound once. Unbound controls give -1, which the
    // handlers take as nothing to write.
    for (auto* binding : bindings)
        if (binding->control == control)
            return binding->parameterIndex;
    return -1;
}

void IphoneEditorBase::refreshAllControls()
{
    for (auto* binding : bindings)
        binding->dirty.store (true);
    // Triggers that pile up before the message thread gets to them end in a single update.
    triggerAsyncUpdate();
}

//==============================================================================
void IphoneEditorBase::sliderValueChanged (juce::Slider* slider)
{
    const int index = findParameterIndex (slider);
    // The knob's own units are written, not a 0 to 1 proportion: 7.3 on a 0 to 10 knob is passed
    // as 7.3.
    if (index >= 0)
        processor->setParameterPlainValue (index, (float) slider->getValue());
}

void IphoneEditorBase::sliderDragStarted (juce::Slider* slider)
{
    // The gesture opened here encloses the writes sliderValueChanged makes during the drag, until
    // sliderDragEnded closes it.
    const int index = findParameterIndex (slider);
    if (index >= 0)
        if (auto* parameter = processor->getParameters()[index])
            parameter->beginChangeGesture();
}

void IphoneEditorBase::sliderDragEnded (juce::Slider* slider)
{
    const int index = findParameterIndex (slider);
    if (index >= 0)
        if (auto* parameter = processor->getParameters()[index])
            parameter->endChangeGesture();
}

void IphoneEditorBase::comboBoxChanged (juce::ComboBox* box)
{
    const int index = findParameterIndex (box);
    const int item = box->getSelectedItemIndex();
    // The item's position is the plain value, so the third item writes 2. With nothing selected
    // the position is -1 and nothing is written.
    if (index >= 0 && item >= 0)
        writeAsOneGesture (index, (float) item);
}

void IphoneEditorBase::buttonClicked (juce::Button* button)
{
    MainComponentBase::buttonClicked (button);
    // Only toggle buttons write a value here; another kind of bound button gets just the base's
    // handling.
    const int index = findParameterIndex (button);
    if (index >= 0)
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (button))
            writeAsOneGesture (index, toggle->getToggleState() ? 1.0f : 0.0f);
}

void IphoneEditorBase::writeAsOneGesture (int index, float plainValue)
{
    // A choice or a click is a whole gesture: hosts that record automation
    // by touch need the begin and end around it as around a knob drag.
    auto* parameter = processor->getParameters()[index];
    // Without a parameter at this index the value still goes to the processor, only with no
    // gesture around it.
    if (parameter != nullptr)
        parameter->beginChangeGesture();
    processor->setParameterPlainValue (index, plainValue);
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

//==============================================================================
void IphoneEditorBase::parameterValueChanged (int parameterIndex, float)
{
    // An unparented page (off screen in its frame) catches up when shown.
    if (getParentComponent() == nullptr)
        return;
    // Every binding of the index is marked, so one parameter can drive several controls. The new
    // value is not kept, as applyBinding reads the current one; a burst of changes thus costs one
    // control update.
    for (auto* binding : bindings)
        if (binding->parameterIndex == parameterIndex)
            binding->dirty.store (true);
}

void IphoneEditorBase::handleAsyncUpdate()
{
    MainComponentBase::handleAsyncUpdate();

    // Taking the mode and leaving -1 makes each request act once; if several came in, only the
    // last is applied.
    const int mode = pendingKnobMode.exchange (-1);
    if (mode >= 0)
        MainComponentBase::knobModeChanged (mode);

    handlePendingFlags();

    for (auto* binding : bindings)
        if (binding->dirty.exchange (false))
            applyBinding (*binding);
}

void IphoneEditorBase::applyBinding (ParameterBinding& binding)
{
    // Clear first, read second: a change racing with this update is either
    // read now or marks the binding again for the next update.
    const float v = processor->getParameterPlainValue (binding.parameterIndex);
    // The control's type decides how the value is shown; a type not listed below is left
    // unchanged.
    auto* control = binding.control;

    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (control))
        toggle->setToggleState (v >= 0.5f, juce::dontSendNotification);
    else if (auto* slider = dynamic_cast<juce::Slider*> (control))
        slider->setValue ((double) v, juce::dontSendNotification);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
    {
        // 2.7 is cut to 2 and selects the third item. A position outside the list becomes id 0,
        // which clears the selection.
        const int item = (int) std::trunc (v);
        box->setSelectedId (item >= 0 && item < box->getNumItems() ? box->getItemId (item) : 0,
                            juce::dontSendNotification);
    }
    else if (auto* led = dynamic_cast<kdjuce::KdLed*> (control))
    {
        // The LED takes a fraction of its last frame: with 5 frames, a value of 2 becomes 2 / 4 =
        // 0.5. A single frame would divide by zero, so it gets 0.
        const float frames = (float) led->getNumFrames();
        const float value = frames == 1.0f ? 0.0f : v / (frames - 1.0f);
        if (value != led->getValue())
            led->setValue (value);
    }
}

void IphoneEditorBase::programDataChanged()
{
    MainComponentBase::programDataChanged();
    // An unparented page (off screen in its frame) catches up when shown.
    if (getParentComponent() != nullptr)
        refreshAllControls();
}

void IphoneEditorBase::knobModeChanged (int mode)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        MainComponentBase::knobModeChanged (mode);
        return;
    }
    // The mode is stored before the trigger, so the update that follows finds it.
    pendingKnobMode.store (mode);
    triggerAsyncUpdate();
}

//==============================================================================
void IphoneEditorBase::setUpControls()
{
    MainComponentBase::setUpControls();

    // This pass needs the bindings in place, so a page binds its controls before calling
    // setUpControls.
    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            // A bound box swaps its placeholders for its parameter's choice names, and an unbound
            // box keeps the items it was built with. Ids start at 1 because 0 means no selection.
            const int index = findParameterIndex (box);
            if (index < 0)
                continue;
            // Quietly: a change message from emptying the box must never
            // reach the handler after a refresh has selected an item.
            box->clear (juce::dontSendNotification);
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameters()[index]))
                for (int k = 0; k < choice->choices.size(); ++k)
                    if (choice->choices[k].isNotEmpty())
                        box->addItem (choice->choices[k], k + 1);
        }
        else if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            // Presses on a label fall through to the page, so a flick can start on a caption or
            // title.
            label->setInterceptsMouseClicks (false, false);
        }
    }

    // This sets the starting mode; later changes arrive through knobModeChanged.
    MainComponentBase::knobModeChanged (processor->getKnobMode());
    // From here on, showingChanged may start and stop the timer.
    controlsSetUp = true;
    refreshAllControls();

    // The view base starts the timer; a page runs it only while on screen.
    wasShowing = isShowing();
    if (! wasShowing)
        stopTimer();
}

void IphoneEditorBase::updateShowingState()
{
    // The watcher can report a change that leaves the page as visible as before, so only a real
    // switch goes on.
    const bool showing = isShowing();
    if (showing == wasShowing)
        return;
    wasShowing = showing;
    showingChanged (showing);
}

void IphoneEditorBase::showingChanged (bool nowShowing)
{
    if (! controlsSetUp)
        return;
    if (nowShowing)
    {
        startTimer (timerIntervalMs);
        // Changes were ignored while the page had no parent, so all controls are read again.
        refreshAllControls();
    }
    else
    {
        stopTimer();
    }
}

//==============================================================================
std::unique_ptr<juce::Label> IphoneEditorBase::createTitle (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto label = createCaption (text, juce::Justification::centredLeft);
    label->setFont (ZalLookAndFeel::font (24.0f));
    // Empty bounds leave the placing to the page's resized.
    if (! bounds.isEmpty())
        label->setBounds (bounds);
    return label;
}

std::unique_ptr<juce::Label> IphoneEditorBase::createCaption (const juce::String& text,
                                                              juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (ZalLookAndFeel::font (15.0f));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, captionColour);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);
    return label;
}

std::unique_ptr<juce::Slider> IphoneEditorBase::createKnob (double minimum, double maximum, double interval,
                                                           juce::uint32 thumbColour)
{
    auto knob = std::make_unique<juce::Slider> (juce::String());
    knob->setSliderStyle (juce::Slider::Rotary);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 56, 15);
    // The range is set before this page listens, so limiting the initial value cannot reach the
    // handlers.
    knob->setRange (minimum, maximum, interval);
    // The colour is ARGB, so 0xffff0000 is opaque red.
    knob->setColour (juce::Slider::thumbColourId, juce::Colour (thumbColour));
    knob->addListener (this);
    addAndMakeVisible (*knob);
    return knob;
}

std::unique_ptr<juce::ToggleButton> IphoneEditorBase::createSwitch (const juce::String& text,
                                                                   juce::Rectangle<int> bounds)
{
    auto toggle = std::make_unique<juce::ToggleButton> (text);
    toggle->setColour (juce::ToggleButton::textColourId, captionColour);
    toggle->addListener (this);
    addAndMakeVisible (*toggle);
    if (! bounds.isEmpty())
        toggle->setBounds (bounds);
    return toggle;
}

std::unique_ptr<juce::ComboBox> IphoneEditorBase::createChoiceBox (std::initializer_list<const char*> placeholders,
                                                                  juce::Rectangle<int> bounds,
                                                                  juce::Justification justification)
{
    auto box = std::make_unique<juce::ComboBox> (juce::String());
    box->setEditableText (false);
    box->setJustificationType (justification);
    box->setTextWhenNothingSelected ({});
    box->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    // Numbering starts at 1 because a combo box keeps id 0 for no selection.
    int id = 1;
    for (auto* text : placeholders)
        box->addItem (text, id++);
    box->addListener (this);
    addAndMakeVisible (*box);
    if (! bounds.isEmpty())
        box->setBounds (bounds);
    return box;
}

//==============================================================================
int IphoneEditorBase::screenXOf (const juce::MouseEvent& e)
{
    // The event is first converted to this page's coordinates, since it may come from another
    // component, and then to the screen's. The sampler takes whole pixels.
    return juce::roundToInt (localPointToGlobal (e.getEventRelativeTo (this).position).x);
}

int IphoneEditorBase::travelOf (const juce::MouseEvent& e)
{
    // Rounding comes after the subtraction: from 100.4 to 110.6 is 10 pixels, while rounding both
    // ends first would give 11.
    return juce::roundToInt (localPointToGlobal (e.getEventRelativeTo (this).position).x - pressScreenX);
}

void IphoneEditorBase::mouseDown (const juce::MouseEvent& e)
{
    // A page built without a flick listener ignores these gestures altogether.
    if (flickListener == nullptr)
        return;
    // Screen coordinates: the frame moves the page with the finger, so the
    // page's own coordinates would hide most of the movement.
    pressScreenX = localPointToGlobal (e.getEventRelativeTo (this).position).x;
    flick.press (screenXOf (e), e.eventTime.toMilliseconds());
    flickListener->flickStarted();
}

void IphoneEditorBase::mouseDrag (const juce::MouseEvent& e)
{
    if (flickListener == nullptr)
        return;
    // The position is read before the listener runs. The listener may move the page, and the same
    // event would then map to a different screen position.
    flick.add (screenXOf (e), e.eventTime.toMilliseconds());
    flickListener->flickMoved (travelOf (e));
}

void IphoneEditorBase::mouseUp (const juce::MouseEvent& e)
{
    if (flickListener == nullptr)
        return;
    // The release counts as a sample too, so a finger that rests before lifting ends the flick: a
    // last step of 0 pixels in 180 ms fills the window and gives velocity 0.
    flick.add (screenXOf (e), e.eventTime.toMilliseconds());
    flickListener->flickEnded (travelOf (e), flick.getVelocity());
}

void IphoneEditorBase::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);
}
