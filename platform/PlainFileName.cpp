#include "platform/PlainFileName.h"

#include <string>

namespace zal::platform
{
namespace
{
bool keepsOutOfAName (char32_t c)
{
    return c == '/' || c == '\\' || c == '?' || c == '*' || c < 0x20 || (c >= 0x7f && c < 0xa0)
        || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

size_t utf8Bytes (char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
} // namespace

juce::String plainFileName (const juce::String& text, const juce::String& ending, const juce::String& fallback)
{
    std::u32string name;
    for (auto c : text)
        name += keepsOutOfAName ((char32_t) c) ? U'_' : (char32_t) c;
    const auto isBlank = [] (char32_t c) { return juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c); };
    size_t end = name.size();
    while (end > 0 && isBlank (name[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && (isBlank (name[start]) || name[start] == U'.' || name[start] == U'~'))
        ++start;
    size_t bytes = 0, cut = start;
    for (; cut < end && bytes + utf8Bytes (name[cut]) <= maxTextBytes; ++cut)
        bytes += utf8Bytes (name[cut]);
    if (cut == start)
        return fallback + ending;
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (name.data() + start)), cut - start)
         + ending;
}

std::optional<juce::File> childFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~')
        || name.containsChar ('/') || name.containsChar ('\\') || name.getNumBytesAsUTF8() > 255)
        return std::nullopt;
    // Built as text: getChildFile takes a name that starts with '~' as a path
    // of its own.
    auto path = folder.getFullPathName();
    if (! path.endsWithChar ('/'))
        path << '/';
    const juce::File file (path + name);
    if (file.getParentDirectory() != folder || file.getFileName() != name)
        return std::nullopt;
    return file;
}
} // namespace zal::platform
