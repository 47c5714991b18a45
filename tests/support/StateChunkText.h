#pragma once

#include <juce_core/juce_core.h>

// A document's text in JUCE's binary state wrapper (as copyXmlToBinary
// writes it), without parsing it first: how a host hands a state back.
inline juce::MemoryBlock stateChunkOf (const juce::String& document)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) document.getNumBytesAsUTF8() + 1);
    out << document;
    out.writeByte (0);
    out.flush();
    return block;
}
