#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The plug-in's own state chunk inside the state a JUCE VST3 host saves
// (the component's stream, base64 in the host's XML): read it out, or put an
// edited one back in its place.
std::unique_ptr<juce::XmlElement> readPluginChunkXml (const juce::MemoryBlock& hostState);
juce::MemoryBlock withPluginChunkXml (const juce::MemoryBlock& hostState, const juce::XmlElement& chunkXml);

// The same in the component's own stream, as a plain VST3 host holds it.
std::unique_ptr<juce::XmlElement> readComponentChunkXml (const juce::MemoryBlock& componentState);
juce::MemoryBlock withComponentChunkXml (const juce::MemoryBlock& componentState, const juce::XmlElement& chunkXml);

// A program document as the program files and the community service hold it,
// under a name of its own: the state's sound without its options.
juce::String programDocumentOf (const juce::MemoryBlock& componentState, const juce::String& name);
