#include "tools/testhost/HostedStateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// The component stream, and where the plug-in's binary XML chunk sits in it.
struct Located
{
    std::unique_ptr<juce::XmlElement> head;
    juce::MemoryBlock component;
    size_t offset = 0, size = 0;
};

Located locate (const juce::MemoryBlock& hostState)
{
    Located l;
    l.head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = l.head != nullptr ? l.head->getChildByName ("IComponent") : nullptr;
    if (element == nullptr || ! l.component.fromBase64Encoding (element->getAllSubText()))
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (l.component.getData());
    for (size_t i = 0; i + 8 <= l.component.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != binaryXmlMagic)
            continue;
        l.offset = i;
        l.size = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);
        if (l.offset + l.size <= l.component.getSize())
            return l;
    }
    return {};
}
} // namespace

std::unique_ptr<juce::XmlElement> readPluginChunkXml (const juce::MemoryBlock& hostState)
{
    auto l = locate (hostState);
    if (l.size == 0)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (l.component.getData()) + l.offset,
                                                   (int) l.size);
}

juce::MemoryBlock withPluginChunkXml (const juce::MemoryBlock& hostState, const juce::XmlElement& chunkXml)
{
    auto l = locate (hostState);
    if (l.size == 0)
        return {};
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (chunkXml, chunk);

    juce::MemoryBlock component;
    component.append (l.component.getData(), l.offset);
    component.append (chunk.getData(), chunk.getSize());
    component.append (static_cast<const char*> (l.component.getData()) + l.offset + l.size,
                      l.component.getSize() - l.offset - l.size);

    auto* element = l.head->getChildByName ("IComponent");
    element->deleteAllChildElements();
    element->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*l.head, result);
    return result;
}
