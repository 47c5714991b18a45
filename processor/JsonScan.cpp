#include "processor/JsonScan.h"

namespace zal
{
JsonScan::Step JsonScan::next (juce::juce_wchar c)
{
    if (quote != 0)
    {
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == quote)
            quote = 0;
        return Step::inString;
    }
    if (c == '"' || c == '\'')
    {
        quote = c;
        return Step::inString;
    }
    if (c == '[' || c == '{')
    {
        ++level;
        return Step::open;
    }
    if ((c == ']' || c == '}') && level > 0)
    {
        --level;
        return Step::close;
    }
    return Step::other;
}
} // namespace zal
