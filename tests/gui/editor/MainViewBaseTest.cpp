#include "../GuiFixture.h"

#include "addons/widgets/KdLed.h"
#include "engine/ZalCore.h"

using namespace guitest;

namespace
{
// A view with every shared control the base knows, as a main view hands
// them over.
struct TestView : MainComponentBase, juce::Button::Listener
{
    explicit TestView (ZalAudioProcessor& p)
        : MainComponentBase (&p), keys (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &number, &name, &prev, &next, &up, &down, &keys, &rotary, &linear })
            addAndMakeVisible (c);
        for (auto* b : { &prev, &next, &up, &down })
            b->addListener (this);
        rotary.setSliderStyle (juce::Slider::Rotary);
        linear.setSliderStyle (juce::Slider::LinearHorizontal);
        programNumberLabel = &number;
        programNameLabel = &name;
        prevProgramButton = &prev;
        nextProgramButton = &next;
        octaveUpButton = &up;
        octaveDownButton = &down;
        keyboard = &keys;
        setSize (600, 200);
        keys.setBounds (0, 100, 600, 100);
        setUpControls();
    }
    ~TestView() override
    {
        for (auto* b : { &prev, &next, &up, &down })
            b->removeListener (this);
    }
    void buttonClicked (juce::Button* b) override { MainComponentBase::buttonClicked (b); }

    juce::Label number, name;
    juce::TextButton prev { "<" }, next { ">" }, up { "+" }, down { "-" };
    juce::MidiKeyboardComponent keys;
    juce::Slider rotary, linear;
};

float peakOf (ZalAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 256));
    }
    return peak;
}
} // namespace

// Guards against stepping past either end of the bank and against the
// labels not following the current program.
TEST (MainViewBase, ProgramSteppingAndLabels)
{
    auto processor = makeProcessor();
    TestView view (*processor);
    processor->setCurrentProgram (0);
    pumpPending();
    EXPECT_EQ (view.number.getText(), " 000");
    EXPECT_EQ (view.name.getText(), processor->getCurrentProgramName());

    view.buttonClicked (&view.prev);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    view.buttonClicked (&view.next);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    pumpPending();
    EXPECT_EQ (view.number.getText(), " 001");

    const int last = processor->getNumPrograms() - 1;
    processor->setCurrentProgram (last);
    view.buttonClicked (&view.next);
    EXPECT_EQ (processor->getCurrentProgram(), last);

    // A new name is no change of sound: no marker.
    processor->setCurrentProgramName ("Renamed");
    pumpPending();
    EXPECT_TRUE (view.number.getText().startsWith (" ")) << view.number.getText();
    EXPECT_EQ (view.name.getText(), "Renamed");

    // A knob turned away from the stored value shows the marker.
    processor->setParameterPlainValue (0, processor->getParameterPlainValue (0) == 0.0f ? 1.0f : 0.0f);
    pumpPending();
    EXPECT_TRUE (view.number.getText().startsWith ("*")) << view.number.getText();
}

// Guards against the octave buttons leaving MIDI's range or changing the
// keyboard's width.
TEST (MainViewBase, OctaveLimits)
{
    auto processor = makeProcessor();
    TestView view (*processor);
    EXPECT_EQ (view.keys.getRangeStart(), 48);
    EXPECT_EQ (view.keys.getRangeEnd(), 72);
    for (int i = 0; i < 5; ++i)
        view.buttonClicked (&view.up);
    EXPECT_EQ (view.keys.getRangeStart(), 96);
    EXPECT_EQ (view.keys.getRangeEnd(), 120);
    for (int i = 0; i < 9; ++i)
        view.buttonClicked (&view.down);
    EXPECT_EQ (view.keys.getRangeStart(), 0);
    EXPECT_EQ (view.keys.getRangeEnd(), 24);
}

// Guards against knob mode changing linear sliders or not reaching rotary ones.
TEST (MainViewBase, KnobMode)
{
    auto processor = makeProcessor();
    TestView view (*processor);
    processor->setKnobMode (1);
    EXPECT_EQ (view.rotary.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (view.linear.getSliderStyle(), juce::Slider::LinearHorizontal);
    processor->setKnobMode (0);
    EXPECT_EQ (view.rotary.getSliderStyle(), juce::Slider::Rotary);
}

// Guards against a key played at its very top sending velocity 0, which the
// instrument takes as a note-off: the note must sound.
TEST (MainViewBase, KeyboardTopEdgeStillPlays)
{
    auto processor = makeProcessor();
    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    TestView view (*processor);
    peakOf (*processor, 8);

    view.getKeyboardState().noteOn (1, 60, 0.0f);
    EXPECT_EQ (processor->getEngine().breathMsb.load(), 100) << "the key opens the breath";
    EXPECT_GT (peakOf (*processor, 40), 0.01f);
    view.getKeyboardState().noteOff (1, 60, 0.0f);
    EXPECT_EQ (processor->getEngine().breathMsb.load(), 0) << "and closes it after the note";
}

// Guards against the on-screen keyboard playing no breath when breath comes
// from channel pressure (controller 96 would be ignored).
TEST (MainViewBase, KeyboardWithBreathOnChannelPressure)
{
    auto processor = makeProcessor();
    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    processor->getEngine().breathController.store (96);
    TestView view (*processor);
    peakOf (*processor, 8);
    view.getKeyboardState().noteOn (1, 60, 0.8f);
    EXPECT_GT (peakOf (*processor, 40), 0.01f);
    view.getKeyboardState().noteOff (1, 60, 0.0f);
}

// Guards against ">" stepping more than once per press before the repeat
// delay, or not repeating while held.
TEST (MainViewBase, HeldStepButtonRepeats)
{
    auto processor = makeProcessor();
    TestWindow window (600, 200);
    auto* view = new TestView (*processor);
    window.addAndMakeVisible (view);
    view->next.setBounds (10, 10, 40, 30);
    processor->setCurrentProgram (0);

    // The first repeat is timed from before the press. JUCE's timer thread
    // counts a new timer's delay from its own last pass, so the repeat may
    // come up to one pass (at most 100 ms once the loop has run) early: the
    // bound tells the 500 ms delay from the 100 ms repeat, not milliseconds.
    pumpPending();
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    window.mouseDown (view->next, { 20, 15 });
    EXPECT_EQ (processor->getCurrentProgram(), 1) << "one step on the press itself";
    double firstRepeat = -1.0;
    EXPECT_TRUE (pumpUntil ([&] {
        if (firstRepeat < 0.0 && processor->getCurrentProgram() >= 2)
            firstRepeat = juce::Time::getMillisecondCounterHiRes() - pressed;
        return processor->getCurrentProgram() >= 3;
    }, 20000)) << "repeats while held";
    EXPECT_GE (firstRepeat, 350.0) << "no repeat before 500 ms";
    window.mouseUp (view->next, { 20, 15 });
    const int released = processor->getCurrentProgram();
    // A repeat still running would come within its 100 ms.
    ASSERT_TRUE (pumpPastTimersDueWithin (300));
    EXPECT_EQ (processor->getCurrentProgram(), released);
}
