#include "processor/ZalAudioProcessor.h"

#include "effects/KdfxCore.h"
#include "engine/ZalCore.h"

#include <cmath>
#include <limits>

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const juce::String& id, const ParameterInfo& row,
                                                               const juce::StringArray& choices)
{
    const juce::ParameterID parameterId { id, 1 };
    const juce::String name (row.displayName);
    const juce::String unit (row.unit);

    switch (row.type)
    {
        case 1:
            return std::make_unique<juce::AudioParameterBool> (
                parameterId, name, row.defaultValue >= 0.5f,
                juce::AudioParameterBoolAttributes().withLabel (unit).withStringFromValueFunction (
                    [] (bool v, int) { return juce::String (v ? "On" : "Off"); }));
        case 2:
            return std::make_unique<juce::AudioParameterChoice> (
                parameterId, name, choices, (int) row.defaultValue,
                juce::AudioParameterChoiceAttributes().withLabel (unit));
        case 4:
            return std::make_unique<juce::AudioParameterInt> (
                parameterId, name, (int) row.minimum, (int) row.maximum, (int) row.defaultValue,
                juce::AudioParameterIntAttributes().withLabel (unit).withStringFromValueFunction (
                    [] (int v, int) { return juce::String (v); }));
        default:
            return std::make_unique<juce::AudioParameterFloat> (
                parameterId, name, juce::NormalisableRange<float> (row.minimum, row.maximum, 0.0f, 1.0f),
                row.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (unit).withStringFromValueFunction (
                    [] (float v, int) { return juce::String (v); }));
    }
}
} // namespace

void ZalAudioProcessor::initialiseParameters()
{
    auto add = [this] (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        parameter->addListener (this);
        hostParameters.add (parameter.get());
        addParameter (parameter.release());
    };

    for (unsigned i = 0; i < (unsigned) numSynthParameters; ++i)
    {
        const auto* row = ZalCore::getParameterInfo (i);
        juce::StringArray choices;
        int count = 0;
        if (const auto* texts = ZalCore::getParameterChoices (i, count))
            for (int c = 0; c < count; ++c)
                choices.add (juce::String (texts[c]));
        add (makeHostParameter (juce::String (i), *row, choices));
    }

    int count = numSynthParameters;
    for (int e = 0; e < effects.size(); ++e)
    {
        auto* effect = effects.getUnchecked (e);
        for (int p = 0; p < effect->getNumParameters(); ++p)
        {
            juce::StringArray choices;
            int numChoices = 0;
            if (const auto* texts = effect->getParameterChoices (p, numChoices))
                for (int c = 0; c < numChoices; ++c)
                    choices.add (juce::String (texts[c]));
            add (makeHostParameter ("Fx" + juce::String (e) + "," + juce::String (p), *effect->getParameterInfo (p),
                                    choices));
            ++count;
        }
    }

    jassert (count <= maxHostParameters);
    numHostParameters = count;
    parameterSnapshot.allocate ((size_t) count, true);
    parameterModifiedFlags.allocate ((size_t) count, true);
}

void ZalAudioProcessor::setParameterPlainValue (int index, float plainValue)
{
    auto* parameter = hostParameters[index];
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

float ZalAudioProcessor::getParameterPlainValue (int index) const
{
    auto* parameter = hostParameters[index];
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    auto v = parameter->getValue();
    // A host may send anything; never let a non-finite value through.
    if (! std::isfinite (v))
        v = parameter->getDefaultValue();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)));
}

void ZalAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || parameterIndex >= numHostParameters)
        return;
    // The processor's own edit telling the host a value it already plays.
    if (tellingIndex.load (std::memory_order_relaxed) == parameterIndex
        && tellingThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId())
        return;
    // A change that reaches this listener is the host's or the player's own:
    // the value it sets is the one the host now waits for, not the load's.
    const auto bit = ~(1u << (parameterIndex % 32));
    untoldQuietly[(size_t) parameterIndex / 32].fetch_and (bit);
    untoldAsEdits[(size_t) parameterIndex / 32].fetch_and (bit);
    juce::ignoreUnused (newValue);

    if (isMessageThread())
    {
        applyParameterChange (parameterIndex, true);
        return;
    }

    // Host automation from another thread (the audio thread in VST3, which
    // calls here before processBlock, perhaps from a thread that never
    // rendered before). Which thread that is cannot be told from here, so the
    // value is stored at once and plays in the block it arrives with: an
    // effect takes it from its stored value itself, and processBlock, the
    // engine's one audio-thread producer, passes it on to the engine. The
    // modified flags and listeners belong to the message thread: those wait
    // for the hand-over timer.
    const float plain = getParameterPlainValue (parameterIndex);
    if (parameterIndex < numSynthParameters)
    {
        engine->storeParameterValue ((unsigned) parameterIndex, plain);
        pendingSoundBits[(size_t) parameterIndex / 32].fetch_or (1u << (parameterIndex % 32));
    }
    else if (int local = 0; auto* effect = effectOfParameter (parameterIndex, local))
        effect->setParameter (local, plain);
    pendingParameterBits[(size_t) parameterIndex / 32].fetch_or (1u << (parameterIndex % 32));
    markHandOverPending();
}

float ZalAudioProcessor::effectParameterValue (int index) const
{
    int local = 0;
    auto* effect = effectOfParameter (index, local);
    return effect != nullptr ? effect->getParameter (local) : 0.0f;
}

// The effect that owns host parameter `index`, and the index within it.
KdfxCore* ZalAudioProcessor::effectOfParameter (int index, int& local) const
{
    int base = numSynthParameters;
    for (auto* effect : effects)
    {
        local = index - base;
        if (local >= 0 && local < effect->getNumParameters())
            return effect;
        base += effect->getNumParameters();
    }
    return nullptr;
}

void ZalAudioProcessor::applyParameterChange (int index, bool includingSound)
{
    const float x = getParameterPlainValue (index);

    if (index < numSynthParameters)
    {
        if (includingSound)
            engine->setParameter ((unsigned) index, x, 0);
        parameterModifiedFlags[index] = x != parameterSnapshot[index] ? 1 : 0;
    }
    else
    {
        int local = 0;
        if (auto* effect = effectOfParameter (index, local))
        {
            if (includingSound)
                effect->setParameter (local, x);
            parameterModifiedFlags[index] = x != parameterSnapshot[index] ? 1 : 0;
        }
    }

    updateModifiedState();
    broadcast ([this] (Listener& l) { l.programModifiedStateChanged (programModified); });
}

int ZalAudioProcessor::getFxParameterBaseIndex (juce::String effectName) const
{
    int base = numSynthParameters;
    for (auto* effect : effects)
    {
        if (juce::String (effect->name) == effectName)
            return base;
        base += effect->getNumParameters();
    }
    return -1;
}

void ZalAudioProcessor::handleMidiMessage (int status, int data1, int data2, int samplePosition)
{
    status &= 0xFF;
    if ((status & 0xF0) == 0xC0)
    {
        if (midiProgramChangeFilter.load())
            return;
        // Program changes touch XML, strings and listeners: only the message
        // thread applies them; from the audio thread the latest request waits
        // for the hand-over timer.
        if (isMessageThread())
            chooseProgram (data1 & 0xFF);
        else
        {
            pendingProgramChange.store (data1 & 0xFF);
            markHandOverPending();
        }
        return;
    }
    // The engine gives the audio thread and every other thread rings of their own.
    engine->handleMidiMessage ((unsigned) status, (unsigned) (data1 & 0xFF), (unsigned) (data2 & 0xFF),
                               (unsigned) juce::jmax (0, samplePosition));
}
