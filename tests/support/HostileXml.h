#pragma once

#include <string>
#include <vector>

// Documents that hung, crashed or flooded JUCE's parser behind the old
// pre-scan: each one fits the smallest cap of any route (1 MB).
namespace zaltest
{
struct HostileXml
{
    const char* file; // a file name for it
    std::string text;
};

inline std::string repeated (const char* unit, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

inline std::vector<HostileXml> hostileXmlShapes()
{
    const auto deep = repeated ("<a>", 200000);
    return {
        // JUCE's parser skips the instruction, meets text, steps back and starts again, for ever.
        { "loop.xml", "<r><?p?>x</r>" },
        // It ends a closing tag at its first '>' and recurses once a level: stack overflow.
        { "deep-closing-tag.xml", "<r><q></q\"" + deep + "\"></r>" },
        { "deep-unquoted-value.xml", "<r><q a=b\"" + deep + "\"/></r>" },
        { "deep-unknown-entity.xml", "<r>&<!--;" + deep + "--></r>" },
        // Far more elements than any bank, under the cap.
        { "flood.xml", "<r>" + repeated ("<a/>", 250000) + "</r>" },
        { "cdata-flood.xml", "<r>" + repeated ("<![CDATA[x]]>", 75000) + "</r>" },
        // It reads past the end of its text.
        { "entity-before-element.xml", "<r>&<a>&#x41;</r>" },
        { "ends-in-reference.xml", "<r>&#x" },
        { "entity-expansion.xml", "<!DOCTYPE x [<!ENTITY z \"&amp;&amp;&amp;\">]><x>&z;</x>" },
    };
}
} // namespace zaltest
