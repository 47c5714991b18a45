/*
 * Reduces the locale name found in the environment to a language code, and that code to a language
 * the user interface has. The environment is read anew on each call.
 */
#include "platform/SystemLanguage.h"

#include <cstdlib>

namespace zal::platform
{
juce::String iso639FromLocaleName (const juce::String& localeName)
{
    auto name = localeName.trim();
    if (name.isEmpty())
        return {};

    // A separator that is absent leaves the text whole, so "sr@latin" passes two cuts unchanged
    // and the third gives "sr".
    auto language = name.upToFirstOccurrenceOf ("_", false, false)
                        .upToFirstOccurrenceOf (".", false, false)
                        .upToFirstOccurrenceOf ("@", false, false)
                        .toLowerCase();

    if (language.isEmpty() || language == "c" || language == "posix")
        return "en";

    // Anything that is not a plain two- or three-letter code is no language we know.
    if (language.length() > 3 || ! language.containsOnly ("abcdefghijklmnopqrstuvwxyz"))
        return "en";

    return language;
}

juce::String systemLanguageIso639()
{
    for (auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        // The first variable that is not empty decides even if its value is no usable name:
        // LC_ALL=xyzzy gives "en" whatever LANG says.
        if (auto* value = std::getenv (variable); value != nullptr && *value != 0)
            return iso639FromLocaleName (juce::String::fromUTF8 (value));
    }
    return "en";
}

juce::String systemUiLanguage()
{
    auto language = systemLanguageIso639();
    return language == "en" || language == "ja" ? language : juce::String();
}
} // namespace zal::platform
