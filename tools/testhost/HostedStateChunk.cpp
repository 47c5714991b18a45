/*
 * Reads and replaces the plug-in's XML chunk at two depths. The component functions find it in the
 * raw stream with findChunk; the plug-in functions first use locate to decode that stream from the
 * host's XML, then call the component functions. Failures travel as empty values: a null XML
 * pointer, an empty block or an empty string.
 */
#include "tools/testhost/HostedStateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// Where the plug-in's binary XML chunk sits in a component stream.
struct ChunkPlace
{
    // A size of 0 means no chunk was found; a found one has at least its 8 header bytes.
    size_t offset = 0, size = 0;
};

ChunkPlace findChunk (const juce::MemoryBlock& component)
{
    const auto* bytes = static_cast<const juce::uint8*> (component.getData());
    for (size_t i = 0; i + 8 <= component.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != binaryXmlMagic)
            continue;
        const auto size = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);
        // A match whose length runs past the stream is passed over and the search continues.
        if (i + size <= component.getSize())
            return { i, size };
    }
    return {};
}

// The component stream inside a JUCE host's state.
struct Located
{
    // Kept beside the decoded stream because withPluginChunkXml puts the edited stream back into
    // this same XML.
    std::unique_ptr<juce::XmlElement> head;
    juce::MemoryBlock component;
};

Located locate (const juce::MemoryBlock& hostState)
{
    Located l;
    l.head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = l.head != nullptr ? l.head->getChildByName ("IComponent") : nullptr;
    if (element == nullptr || ! l.component.fromBase64Encoding (element->getAllSubText()))
        return {};
    return l;
}
} // namespace

std::unique_ptr<juce::XmlElement> readComponentChunkXml (const juce::MemoryBlock& componentState)
{
    const auto place = findChunk (componentState);
    if (place.size == 0)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (componentState.getData()) + place.offset,
                                                   (int) place.size);
}

juce::MemoryBlock withComponentChunkXml (const juce::MemoryBlock& componentState, const juce::XmlElement& chunkXml)
{
    const auto place = findChunk (componentState);
    if (place.size == 0)
        return {};
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (chunkXml, chunk);

    juce::MemoryBlock component;
    // The bytes around the chunk are kept as they are, and the new chunk may differ in length.
    // With a chunk of 308 bytes at offset 100 in a stream of 500, the first 100 and the last 92
    // are copied.
    component.append (componentState.getData(), place.offset);
    component.append (chunk.getData(), chunk.getSize());
    component.append (static_cast<const char*> (componentState.getData()) + place.offset + place.size,
                      componentState.getSize() - place.offset - place.size);
    return component;
}

std::unique_ptr<juce::XmlElement> readPluginChunkXml (const juce::MemoryBlock& hostState)
{
    return readComponentChunkXml (locate (hostState).component);
}

juce::MemoryBlock withPluginChunkXml (const juce::MemoryBlock& hostState, const juce::XmlElement& chunkXml)
{
    auto l = locate (hostState);
    const auto component = withComponentChunkXml (l.component, chunkXml);
    // A failed locate also ends here, since its empty stream holds no chunk; below this, l.head
    // and its IComponent element exist.
    if (component.isEmpty())
        return {};
    auto* element = l.head->getChildByName ("IComponent");
    // The old base64 text is itself a child element, so it must go before the new text is added.
    element->deleteAllChildElements();
    element->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*l.head, result);
    return result;
}

juce::String programDocumentOf (const juce::MemoryBlock& componentState, const juce::String& name)
{
    auto xml = readComponentChunkXml (componentState);
    if (xml == nullptr)
        return {};
    // Runs from the last child to the first, so a removal does not shift the indices still to
    // come.
    for (int i = xml->getNumChildElements(); --i >= 0;)
        if (! xml->getChildElement (i)->hasTagName ("CurrentProgram"))
            xml->removeChildElement (xml->getChildElement (i), true);
    // Where one of these elements is missing, the document is returned without the new name.
    if (auto* program = xml->getChildByName ("CurrentProgram"))
        if (auto* zal = program->getChildByName ("ZALProgram"))
            if (auto* field = zal->getChildByName ("Name"))
            {
                field->deleteAllChildElements();
                field->addTextElement (name);
            }
    return xml->toString();
}
