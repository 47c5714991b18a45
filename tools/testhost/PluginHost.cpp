/*
 * Hosts one plug-in instance through JUCE and renders it in blocks of a fixed size into a single
 * reused buffer. Loading must succeed before anything that renders, looks up parameters or handles
 * state, since those use the instance unchecked. The waiting and releasing helpers are built on
 * the same one-block render, so they advance the plug-in's time and overwrite the last block's
 * audio.
 */
#include "tools/testhost/PluginHost.h"

#include <iostream>

juce::File PluginHost::findBundle (const juce::File& path)
{
    // Climbs from the path towards the root, which is its own parent and so ends the loop. From
    // Foo.vst3/Contents/x/Foo.so it stops at Foo.vst3; without such a folder the path comes back
    // unchanged.
    for (auto f = path; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.getFileName().endsWithIgnoreCase (".vst3") && f.isDirectory())
            return f;
    return path;
}

bool PluginHost::load (const juce::File& bundle, juce::String& error)
{
    if (formats.getNumFormats() == 0)
        formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return false;
    }

    instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return false;

    instance->enableAllBuses();
    instance->setPlayConfigDetails (instance->getTotalNumInputChannels(), 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    // The buffer carries inputs and outputs in the same channels, so it needs the larger of the
    // two counts: 2 for a plug-in without inputs, 4 for one with four.
    buffer.setSize (juce::jmax (2, instance->getTotalNumInputChannels()), blockSize);
    return true;
}

const juce::AudioBuffer<float>& PluginHost::render (const juce::MidiBuffer& midi)
{
    // processBlock takes a MIDI buffer it may change, hence the copy. The returned reference shows
    // this block only until the next render.
    juce::MidiBuffer events (midi);
    buffer.clear();
    instance->processBlock (buffer, events);
    return buffer;
}

juce::String PluginHost::vst3IdFor (const juce::String& parameterId)
{
    auto hash = (juce::uint32) parameterId.hashCode();
    hash &= 0x7fffffffu; // JUCE's wrapper keeps the IDs positive
    return juce::String (hash);
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& parameterId)
{
    // A hosted VST3 parameter gives its ID as decimal text, so the comparison is between strings;
    // null when none matches.
    const auto wanted = vst3IdFor (parameterId);
    for (auto* p : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == wanted)
                return p;
    return nullptr;
}

juce::MemoryBlock PluginHost::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginHost::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::MidiBuffer PluginHost::noteWithBreath (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

void PluginHost::releaseBreathAndKeys()
{
    juce::MidiBuffer noBreath;
    noBreath.addEvent (juce::MidiMessage::controllerEvent (1, 2, 0), 0);
    render (noBreath);
    // Twenty blocks with 50 releases each let go of up to 1000 presses of either note.
    for (int b = 0; b < 20; ++b)
    {
        juce::MidiBuffer release;
        for (int k = 0; k < 50; ++k)
            for (int note : { 62, 69 })
                release.addEvent (juce::MidiMessage::noteOff (1, note), k);
        render (release);
    }
}

bool PluginHost::isSilent (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int k = 0; k < b.getNumSamples(); ++k)
            if (b.getSample (c, k) != 0.0f)
                return false;
    return true;
}

bool PluginHost::waitUntilSounding (double timeoutMs)
{
    int blocks = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The time is checked only between blocks, so a slow block can overrun it, and a time-out of 0
    // renders nothing.
    while (juce::Time::getMillisecondCounterHiRes() - start < timeoutMs)
    {
        // The count rises before the test, so the first note goes out with the twentieth block and
        // the 19 before it carry no MIDI.
        if (! isSilent (render (++blocks % 20 == 0 ? noteWithBreath (69) : juce::MidiBuffer())))
            return true;
        juce::Thread::sleep (1); // a DAW's pace; lets the loading thread get on
    }
    return false;
}

bool PluginHost::loadUntilSounding (const juce::File& bundle)
{
    juce::String error;
    if (! load (bundle, error))
    {
        std::cout << "FAIL loading " << bundle.getFullPathName() << ": " << error << "\n";
        return false;
    }
    if (! waitUntilSounding (120000.0))
    {
        std::cout << "FAIL no sound two minutes after loading\n";
        return false;
    }
    return true;
}
