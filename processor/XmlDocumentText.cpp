#include "processor/XmlDocumentText.h"

#include "processor/XmlCharacters.h"

#include <cstring>
#include <vector>

namespace zal
{
namespace
{
// Leaves out of JUCE's text, in place, the references to characters XML
// cannot hold; answers the new size. In that text every '&' starts a
// reference, and characters are written as decimal ones.
size_t dropUnwritableReferences (char* text, size_t size)
{
    auto* const end = text + size;
    char* kept = nullptr; // where the text moves to once a reference is dropped
    const char* copyFrom = text;
    for (const char* p = text; p < end;)
    {
        p = static_cast<const char*> (std::memchr (p, '&', (size_t) (end - p)));
        if (p == nullptr)
            break;
        const auto* reference = p++;
        if (p == end || *p != '#')
            continue;
        std::uint32_t code = 0;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p)
            code = juce::jmin<std::uint32_t> (code * 10 + (std::uint32_t) (*p - '0'), 0x110000u);
        if (p == end || *p != ';' || isXmlCharacter (code))
            continue;
        const auto run = (size_t) (reference - copyFrom);
        kept = kept == nullptr ? text + run : (char*) std::memmove (kept, copyFrom, run) + run;
        copyFrom = ++p;
    }
    if (kept == nullptr)
        return size;
    const auto run = (size_t) (end - copyFrom);
    std::memmove (kept, copyFrom, run);
    return (size_t) (kept + run - text);
}

// JUCE's single-line writer writes an element that directly follows a text
// as if lines were on, and dereferences its null new-line text there (for
// the element's children or a long list of attributes).
bool singleLineWriterFails (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> elements { &root };
    while (! elements.empty())
    {
        const auto* element = elements.back();
        elements.pop_back();
        bool afterText = false;
        for (auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (! child->isTextElement())
            {
                if (afterText)
                    return true;
                elements.push_back (child);
            }
            afterText = child->isTextElement();
        }
    }
    return false;
}

// Such a tree is written with empty new-line texts instead: the indentation
// that then stands between its elements is white space readers leave out.
juce::XmlElement::TextFormat writableFormat (const juce::XmlElement& element, juce::XmlElement::TextFormat format)
{
    if (format.newLineChars == nullptr && singleLineWriterFails (element))
        format.newLineChars = "";
    return format;
}
} // namespace

juce::String xmlDocumentText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        element.writeTo (out, writableFormat (element, format));
    }
    auto* text = static_cast<char*> (block.getData());
    const auto size = dropUnwritableReferences (text, block.getSize());
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size));
}

void writeXmlStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    constexpr juce::uint32 magic = 0x21324356;
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) magic);
        out.writeInt (0);
        element.writeTo (out, writableFormat (element, juce::XmlElement::TextFormat().singleLine()));
    }
    auto* bytes = static_cast<char*> (destination.getData());
    const auto length = dropUnwritableReferences (bytes + 8, destination.getSize() - 8);
    destination.setSize (8 + length + 1);
    bytes = static_cast<char*> (destination.getData());
    bytes[8 + length] = 0;
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    std::memcpy (bytes + 4, &lengthLE, 4);
}
} // namespace zal
