// Helpers of the program browser tests, on top of the GUI fixture.
#pragma once

#include "gui/GuiFixture.h"

#include "addons/widgets/KdAlertComponent.h"
#include "engine/ZalCore.h"

#include <juce_cryptography/juce_cryptography.h>

#include <vector>

namespace browsertest
{
using namespace guitest;

// Everything a revert must bring back: the engine's program, every host
// parameter, the current index and the modified flag.
struct SoundState
{
    juce::String program;
    std::vector<float> parameters;
    int index = -1;
    bool modified = false;

    bool operator== (const SoundState& other) const
    {
        return program == other.program && parameters == other.parameters && index == other.index
               && modified == other.modified;
    }
};

inline SoundState soundOf (ZalAudioProcessor& processor)
{
    SoundState s;
    s.program = processor.createProgramStateXml()->toString();
    for (int i = 0; i < processor.getNumHostParameters(); ++i)
        s.parameters.push_back (processor.getParameterPlainValue (i));
    s.index = processor.getCurrentProgram();
    s.modified = processor.isProgramModified();
    return s;
}

inline std::vector<float> hostParametersOf (ZalAudioProcessor& processor)
{
    return soundOf (processor).parameters;
}

// The name of what the engine plays right now (previews included).
inline juce::String playingName (ZalAudioProcessor& processor)
{
    return juce::String::fromUTF8 (processor.getEngine().program.name.c_str());
}

// The factory bank on disk and in memory, no user programs.
inline void resetPrograms (ZalAudioProcessor& processor)
{
    testHome().getChildFile ("Documents/ZAL/Sounds").deleteRecursively();
    processor.restoreFactoryPrograms();
    processor.setCurrentProgram (0);
}

// The rows' text colour somewhere in the area.
inline bool hasRowText (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            if (near (image.getPixelAt (x, y), juce::Colour (0xff00ffbf), 40))
                return true;
    return false;
}

inline kdjuce::KdAlertComponent* findAlert (juce::Component& view)
{
    return findChild<kdjuce::KdAlertComponent> (view);
}

// Answers the open alert with its button `result` (1 = Yes / OK, 2 = No).
inline bool answerAlert (juce::Component& view, int result)
{
    auto* alert = findAlert (view);
    if (alert == nullptr)
        return false;
    alert->buttonClicked (&alert->getButton (result));
    pumpPending();
    return true;
}

inline juce::String alertText (juce::Component& view)
{
    juce::String text;
    if (auto* alert = findAlert (view))
        for (auto* child : alert->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                text << label->getText() << "|";
    return text;
}

inline juce::KeyPress escapeKey() { return juce::KeyPress (juce::KeyPress::escapeKey); }

// Sets a host parameter as a knob would and lets the processor take it in.
inline void turnKnob (ZalAudioProcessor& processor, int index, float value)
{
    processor.setParameterPlainValue (index, value);
    processor.applyPendingChanges();
}
} // namespace browsertest
