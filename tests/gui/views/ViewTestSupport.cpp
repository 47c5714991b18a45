/*
 * Builds processors with a full program bank, feeds them audio blocks and MIDI by hand, and drives
 * a shown window with synthetic mouse events. Audio advances just when a caller renders blocks, so
 * prepare must come before playNote or releaseNote. Mouse input enters through the window's native
 * peer and takes JUCE's normal hit-testing route.
 */
#include "ViewTestSupport.h"

namespace viewtest
{
// A bank left with some other program count is deleted and the processor built again, so callers
// start from 128 programs.
std::unique_ptr<ZalAudioProcessor> factoryProcessor (bool standalone)
{
    auto processor = guitest::makeProcessor (standalone);
    if (processor->getNumPrograms() == 128)
        return processor;
    const auto bank = processor->getProgramBankFile().getLocalFile();
    // Destroyed before the file goes, so nothing its destructor might save can outlive the
    // deletion.
    processor.reset();
    bank.deleteFile();
    processor = guitest::makeProcessor (standalone);
    EXPECT_EQ (processor->getNumPrograms(), 128);
    return processor;
}

void prepare (ZalAudioProcessor& processor)
{
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
}

// The events go into the first block alone; the result is the peak of channel 0 across all blocks,
// 0 if there are none.
float renderBlocks (ZalAudioProcessor& processor, int blocks, const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer (2, 256);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer m;
        if (b == 0)
            m = midi;
        processor.processBlock (buffer, m);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
    }
    return peak;
}

// Controllers and bend sit at sample 0 and the note at sample 1, so they apply first. 60 blocks of
// 256 samples at 48 kHz are 320 ms of sound.
void playNote (ZalAudioProcessor& processor)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 90), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 70), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 5, 40), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 3000), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 1);
    renderBlocks (processor, 60, midi);
}

// Controllers 1 and 5 keep the values playNote gave them.
void releaseNote (ZalAudioProcessor& processor)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 0), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
    renderBlocks (processor, 4, midi);
}

namespace
{
juce::int64 nextTime()
{
    // Gestures start at least a second apart, so two clicks in a row don't merge into a
    // double-click.
    static juce::int64 t = juce::Time::currentTimeMillis() + 100000;
    t += 1000;
    return t;
}

void send (guitest::TestWindow& window, juce::Component& target, juce::Point<float> at, bool down, juce::int64 time)
{
    auto* peer = window.getPeer();
    const auto inWindow = window.getLocalPoint (&target, at);
    const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, time);
}
} // namespace

void click (guitest::TestWindow& window, juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto t = nextTime();
    send (window, target, centre, false, t);
    send (window, target, centre, true, t + 1);
    send (window, target, centre, false, t + 20);
    guitest::pumpPending();
}

void drag (guitest::TestWindow& window, juce::Component& target, juce::Point<float> from, juce::Point<float> to,
           int steps)
{
    auto t = nextTime();
    send (window, target, from, false, t);
    send (window, target, from, true, ++t);
    // With 8 steps over 40 pixels, each move covers 5 pixels and 16 ms.
    for (int i = 1; i <= steps; ++i)
        send (window, target, from + (to - from) * ((float) i / (float) steps), true, t += 16);
    send (window, target, to, false, t += 16);
    guitest::pumpPending();
}

// Depth-first search for an exact match; hidden children count, `parent` itself doesn't, and null
// means no match.
juce::Component* findText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->getText() == text)
            return l;
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* found = findText (*child, text))
            return found;
    }
    return nullptr;
}
} // namespace viewtest
