/*
 * Follows the structure of JSON text without building values, in two independent ways. JsonScan
 * carries its quote, escape and level from call to call, so each text needs a fresh object and its
 * characters in order. skipJsonValue instead moves a pointer over one whole value and calls itself
 * for nested ones. Neither checks that a bare word is a real number or literal.
 */
#include "processor/JsonScan.h"

namespace zal
{
JsonScan::Step JsonScan::next (juce::juce_wchar c)
{
    if (quote != 0)
    {
        // The escape is tested first, so an escaped quote does not end the string.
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

namespace
{
bool skipString (juce::String::CharPointerType& p)
{
    const auto quote = p.getAndAdvance();
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            return false;
        if (c == quote)
            return true;
        // The escaped character is consumed here, so a quote after a backslash is passed over; a
        // zero there means the text ended.
        if (c == '\\' && p.getAndAdvance() == 0)
            return false;
    }
}

bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '+' || c == '.';
}
} // namespace

bool skipJsonValue (juce::String::CharPointerType& p, int maxDepth)
{
    p = p.findEndOfWhitespace();
    const auto c = *p;
    if (c == '"' || c == '\'')
        return skipString (p);
    if (c != '{' && c != '[')
    {
        if (! isWordCharacter (c))
            return false;
        while (isWordCharacter (*p))
            ++p;
        return true;
    }
    if (maxDepth <= 0)
        return false;

    const juce::juce_wchar closer = c == '{' ? '}' : ']';
    ++p;
    for (bool first = true;; first = false)
    {
        p = p.findEndOfWhitespace();
        // An empty one, or a trailing comma before the closer.
        if (*p == closer)
        {
            ++p;
            return true;
        }
        if (! first)
        {
            if (*p != ',')
                return false;
            p = (p + 1).findEndOfWhitespace();
            // After a trailing comma, as in [1,], the closer is left for the top of the loop to
            // consume.
            if (*p == closer)
                continue;
        }
        if (closer == '}')
        {
            if (*p != '"' && *p != '\'')
                return false;
            if (! skipString (p))
                return false;
            p = p.findEndOfWhitespace();
            if (*p != ':')
                return false;
            ++p;
        }
        // Each level passes on one less: with maxDepth 1, [1] is accepted and [[1]] fails at the
        // inner bracket.
        if (! skipJsonValue (p, maxDepth - 1))
            return false;
    }
}
} // namespace zal
