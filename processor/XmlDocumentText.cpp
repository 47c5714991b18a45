/*
 * Turns a juce::XmlElement tree into UTF-8 document text and, where asked, tells whether the
 * reader's limits would let it back in. A DocumentWriter walks the tree once, appending to one
 * string while it counts elements, attributes, texts and depth. xmlDocumentText returns the text
 * unchecked; the other two entry points hold the finished text and counts against limits first, so
 * a refused document costs a full write but hands out no text. Characters XML cannot hold are
 * dropped and malformed bytes replaced, in texts and attribute values alike; tag and attribute
 * names are copied as they stand.
 */
#include "processor/XmlDocumentText.h"

#include "processor/XmlCharacters.h"

#include <cstring>
#include <string>

namespace zal
{
namespace
{
class DocumentWriter
{
public:
    explicit DocumentWriter (const juce::XmlElement::TextFormat& formatToUse) : format (formatToUse) {}

    std::string out;
    OutsideXmlCounts counts;
    // Set for good once an element holds child elements and also text that is not all white space;
    // blank text between elements does not count.
    bool textBesideElements = false;

    void writeDocument (const juce::XmlElement& root)
    {
        const auto* newLine = format.newLineChars;
        const auto endHeaderLine = [this, newLine]
        {
            if (newLine == nullptr)
                out += ' ';
            else
                out.append (newLine).append (newLine);
        };
        if (format.customHeader.isNotEmpty())
        {
            out += format.customHeader.toRawUTF8();
            endHeaderLine();
        }
        else if (format.addDefaultHeader)
        {
            out += "<?xml version=\"1.0\" encoding=\"";
            out += format.customEncoding.isNotEmpty() ? format.customEncoding.toRawUTF8() : "UTF-8";
            out += "\"?>";
            endHeaderLine();
        }
        if (format.dtd.isNotEmpty())
        {
            out += format.dtd.toRawUTF8();
            if (newLine == nullptr)
                out += ' ';
            else
                out += newLine;
        }
        // An indent of -1 means a single line all the way down; the root element counts as depth
        // 1.
        if (root.isTextElement())
            writeCharacters (root.getText(), false);
        else
            writeElement (root, newLine == nullptr ? -1 : 0, 1);
        if (newLine != nullptr)
            out += newLine;
    }

private:
    const juce::XmlElement::TextFormat format;
    int closingBrackets = 0; // ']' just written in the current text, up to two
    // Whether the current text run holds more than white space. Attribute values change it too, so
    // it means something only from the start of a text run to its endText.
    bool textHasContent = false;

    void newLineAndIndent (int spaces)
    {
        out += format.newLineChars;
        out.append ((size_t) spaces, ' ');
    }

    // JUCE's layout; an element that follows a text starts where the text
    // ends. On a single line nothing stands between elements.
    void writeElement (const juce::XmlElement& element, int indent, int depth)
    {
        if (indent >= 0)
            out.append ((size_t) indent, ' ');
        ++counts.elements;
        counts.depth = juce::jmax (counts.depth, depth);

        const auto& tag = element.getTagName();
        out += '<';
        out += tag.toRawUTF8();
        // Lines wrapped attributes up under the first: at indent 2 with a 5-letter tag, 8 spaces
        // match the width of the opening tag, and each attribute brings its own leading space.
        const auto attributeIndent = indent + tag.length() + 1;
        int lineLength = 0;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            // Tested before an attribute is written, so a line can run past the limit by an
            // attribute; lineLength counts attribute bytes only, not the indent or tag.
            if (lineLength > format.lineWrapLength && indent >= 0)
            {
                newLineAndIndent (attributeIndent);
                lineLength = 0;
            }
            const auto start = out.size();
            out += ' ';
            out += element.getAttributeName (i).toRawUTF8();
            out += "=\"";
            writeCharacters (element.getAttributeValue (i), true);
            out += '"';
            lineLength += (int) (out.size() - start);
            ++counts.attributes;
        }

        auto* child = element.getFirstChildElement();
        if (child == nullptr)
        {
            out += "/>";
            return;
        }

        out += '>';
        bool lastWasText = false, anyText = false, anyElement = false;
        for (; child != nullptr; child = child->getNextElement())
        {
            if (child->isTextElement())
            {
                // Adjacent texts share this state: when one ends in ]] and the next starts with >,
                // the > must still be escaped, as together they would spell the forbidden ]]>.
                if (! lastWasText)
                {
                    closingBrackets = 0;
                    textHasContent = false;
                }
                writeCharacters (child->getText(), false);
                lastWasText = true;
                continue;
            }
            // Must come before writeElement, whose attributes and texts overwrite textHasContent.
            anyText = anyText || (lastWasText && textHasContent);
            endText (lastWasText);
            anyElement = true;
            if (indent >= 0 && ! lastWasText)
                out += format.newLineChars;
            // After a text the child gets indent 0, or stays at -1, because leading spaces would
            // become part of the text. Otherwise it goes 2 deeper.
            writeElement (*child, lastWasText ? juce::jmin (indent, 0) : indent + (indent >= 0 ? 2 : 0), depth + 1);
            lastWasText = false;
        }
        // The loop settles a text run only when an element follows, so a run that ends the element
        // is settled here.
        anyText = anyText || (lastWasText && textHasContent);
        endText (lastWasText);
        textBesideElements = textBesideElements || (anyText && anyElement);

        if (indent >= 0 && ! lastWasText)
            newLineAndIndent (indent);
        out += "</";
        out += tag.toRawUTF8();
        out += '>';
    }

    // Adjacent texts read back as one.
    void endText (bool wasText)
    {
        if (wasText && textHasContent)
            ++counts.texts;
    }

    // Copies unchanged stretches in one go: p moves over them while run marks where the stretch
    // began, until something must be replaced or the text ends.
    void writeCharacters (const juce::String& text, bool inAttribute)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
        const auto* const end = p + text.getNumBytesAsUTF8();
        const auto* run = p; // characters written as they stand, not yet copied
        const auto flush = [&] { out.append (reinterpret_cast<const char*> (run), (size_t) (p - run)); };
        // Writes the pending stretch, then puts `with` in place of the next `length` bytes; an
        // empty `with` drops them.
        const auto replace = [&] (const char* with, size_t length)
        {
            flush();
            out += with;
            p += length;
            run = p;
        };

        while (p < end)
        {
            const auto c = *p;
            if (c < 0x80)
            {
                // A reader turns a bare CR into LF, and a tab or LF in an attribute into a space;
                // as character references they survive.
                const char* escaped = nullptr;
                if (c == '&')
                    escaped = "&amp;";
                else if (c == '<')
                    escaped = "&lt;";
                else if (c == '\r')
                    escaped = "&#13;";
                else if (inAttribute && c == '"')
                    escaped = "&quot;";
                else if (inAttribute && c == '\t')
                    escaped = "&#9;";
                else if (inAttribute && c == '\n')
                    escaped = "&#10;";
                else if (! inAttribute && c == '>' && closingBrackets == 2)
                    escaped = "&gt;";

                // Dropped before closingBrackets is updated, so a > that follows ]] and a control
                // character is still escaped.
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                {
                    replace ("", 1); // XML cannot hold it
                    continue;
                }
                closingBrackets = c == ']' ? juce::jmin (closingBrackets + 1, 2) : 0;
                textHasContent = textHasContent || ! isXmlWhiteSpace (c);
                if (escaped != nullptr)
                    replace (escaped, 1);
                else
                    ++p;
                continue;
            }

            std::uint32_t code = 0;
            if (const auto length = decodeUtf8 (p, end, code); length > 0)
            {
                if (isXmlCharacter (code))
                {
                    closingBrackets = 0;
                    textHasContent = true;
                    p += length;
                }
                else
                    replace ("", length);
                continue;
            }
            if (c >= 0xf8)
            {
                // How JUCE encodes a code point past U+1FFFFF: left out whole.
                size_t length = 1;
                while (length < 4 && p + length < end && (p[length] & 0xc0) == 0x80)
                    ++length;
                replace ("", length);
                continue;
            }
            // One malformed byte becomes one U+FFFD and decoding resumes at the next byte, so two
            // stray bytes give two.
            closingBrackets = 0;
            textHasContent = true;
            replace ("\xef\xbf\xbd", 1);
        }
        flush();
    }
};

// An empty answer means the document passes. Limits are inclusive: depth 32 passes a limit of 32,
// depth 33 does not. The first limit broken gives the reason.
juce::String whyReaderRefuses (const DocumentWriter& writer, size_t numBytes, const OutsideXmlLimits& limits)
{
    const auto& counts = writer.counts;
    if (numBytes > limits.maxBytes)
        return "document too large (" + juce::String ((juce::int64) numBytes) + " bytes, at most "
               + juce::String ((juce::int64) limits.maxBytes) + ")";
    if (counts.depth > limits.maxDepth)
        return "elements nested deeper than " + juce::String (limits.maxDepth);
    if (counts.nodes() > limits.maxNodes)
        return "more than " + juce::String (limits.maxNodes) + " elements, attributes and texts";
    if (writer.textBesideElements)
        return "text beside elements";
    return {};
}

juce::String writtenString (const std::string& text)
{
    return juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()));
}
} // namespace

juce::String xmlDocumentText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    DocumentWriter writer (format);
    writer.writeDocument (element);
    return writtenString (writer.out);
}

CheckedXmlText xmlDocumentTextWithin (const juce::XmlElement& element, const OutsideXmlLimits& limits,
                                      const juce::XmlElement::TextFormat& format)
{
    DocumentWriter writer (format);
    writer.writeDocument (element);
    if (auto why = whyReaderRefuses (writer, writer.out.size(), limits); why.isNotEmpty())
        return { {}, why };
    return { writtenString (writer.out), {} };
}

bool writeXmlStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination, juce::String* whyNot)
{
    DocumentWriter writer (juce::XmlElement::TextFormat().singleLine());
    writer.writeDocument (element);
    const auto& text = writer.out;
    // Checked before the stream opens, so a refused state leaves destination as it was.
    if (auto why = whyReaderRefuses (writer, text.size(), OutsideXmlLimits { maxStateChunkBytes, 32 }); why.isNotEmpty())
    {
        if (whyNot != nullptr)
            *whyNot = why;
        return false;
    }

    constexpr juce::uint32 magic = 0x21324356;
    // Replaces the block's old contents instead of appending.
    juce::MemoryOutputStream out (destination, false);
    out.writeInt ((int) magic);
    // The size leaves out the closing zero byte: 100 bytes of text make a chunk of 4 + 4 + 100 + 1
    // = 109 bytes.
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return true;
}
} // namespace zal
