#include "processor/ZalAudioProcessor.h"

#include "engine/ZalCore.h"

namespace
{
constexpr int bankSize = 128;
}

// Until the stored program bank exists, every slot holds the initial sound:
// the engine's defaults with the default effect settings.
void ZalAudioProcessor::loadProgramBank()
{
    for (auto& fx : defaultFxPrograms)
        if (fx != nullptr)
            applyFxProgramXml (*fx);

    auto initial = createProgramStateXml();
    if (initial != nullptr)
    {
        if (auto* program = initial->getChildByName ("CurrentProgram"))
            if (auto* zalProgram = program->getChildByName ("ZALProgram"))
                if (auto* name = zalProgram->getChildByName ("Name"))
                {
                    name->deleteAllChildElements();
                    name->addTextElement ("Init");
                }
        updatePatchMD5 (*initial);
    }

    programBank = std::make_unique<juce::XmlElement> ("Programs");
    for (int i = 0; i < bankSize && initial != nullptr; ++i)
        programBank->addChildElement (new juce::XmlElement (*initial));
}

int ZalAudioProcessor::getNumPrograms()
{
    return juce::jmax (1, programBank != nullptr ? programBank->getNumChildElements() : 0);
}

int ZalAudioProcessor::getCurrentProgram()
{
    return currentProgramIndex;
}

void ZalAudioProcessor::setCurrentProgram (int index)
{
    if (programBank == nullptr || index < 0 || index >= programBank->getNumChildElements())
        return;

    currentProgramIndex = index;
    applyProgramStateXml (*programBank->getChildElement (index), true);
    storedProgramName = juce::String::fromUTF8 (engine->program.name.c_str());
    takeParameterSnapshot();

    broadcast ([index] (Listener& l) { l.currentProgramChanged (index); });
    broadcast ([] (Listener& l) { l.programDataChanged(); });
    broadcast ([this] (Listener& l) { l.programModifiedStateChanged (programModified); });
}

const juce::String ZalAudioProcessor::getProgramName (int index)
{
    if (programBank == nullptr)
        return {};
    if (auto* entry = programBank->getChildElement (index))
        return getProgramField (*entry, "Name");
    return {};
}

void ZalAudioProcessor::changeProgramName (int, const juce::String&) {}

void ZalAudioProcessor::takeParameterSnapshot()
{
    for (int i = 0; i < numHostParameters; ++i)
    {
        parameterSnapshot[i] = getParameterPlainValue (i);
        parameterModifiedFlags[i] = 0;
    }
    programNameModified = false;
    updateModifiedState();
}
