#include "platform/PlainFileName.h"

#include <string>

namespace zal::platform
{
namespace
{
// Characters that show nothing or only steer how the text around them is
// shown: zero-width spaces and joiners, direction marks, the byte order mark,
// line and paragraph separators, soft hyphens, invisible operators and tags.
bool isInvisible (char32_t c)
{
    return c == 0x00ad || c == 0x061c || c == 0x180e || (c >= 0x200b && c <= 0x200f) || c == 0x2028 || c == 0x2029
        || (c >= 0x2060 && c <= 0x2064) || (c >= 0x206a && c <= 0x206f) || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb)
        || (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe007f);
}

// Spaces of every width, no-break and ideographic ones included, and the
// ASCII blanks (tab, line ends): dropped at either end of a name.
bool isBlank (char32_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0x00a0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a)
        || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool keepsOutOfAName (char32_t c)
{
    return c == '/' || c == '\\' || c == '?' || c == '*' || c < 0x20 || (c >= 0x7f && c < 0xa0)
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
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
        if (! isInvisible ((char32_t) c))
            name += (char32_t) c;

    size_t start = 0;
    while (start < name.size() && (isBlank (name[start]) || name[start] == U'.' || name[start] == U'~'))
        ++start;
    size_t bytes = 0, end = start;
    for (; end < name.size() && bytes + utf8Bytes (name[end]) <= maxTextBytes; ++end)
        bytes += utf8Bytes (name[end]);
    // After the cut: a blank the cut left at the end goes too.
    while (end > start && isBlank (name[end - 1]))
        --end;
    if (end == start)
        return fallback + ending;

    for (size_t i = start; i < end; ++i)
        if (keepsOutOfAName (name[i]))
            name[i] = U'_';
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (name.data() + start)), end - start)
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
