#pragma once

#include <juce_core/juce_core.h>

namespace zal::platform
{
// The user's language as a lower-case ISO 639 code ("en", "ja", "fr", ...),
// read from LC_ALL, then LC_MESSAGES, then LANG: the first one that is set and
// not empty decides, as the C library does. Unset, "C" and "POSIX" count as
// English. Only reads the environment: it never changes the process locale,
// which belongs to the host.
juce::String systemLanguageIso639();

// The language part of one locale name: "ja_JP.UTF-8" -> "ja",
// "de_DE@euro" -> "de", "C.UTF-8" -> "en"; empty for an empty name.
juce::String iso639FromLocaleName (const juce::String& localeName);

// The user-interface language the system asks for: "en" or "ja" when the
// system language is one of them, otherwise empty (the caller then shows
// English without storing a choice).
juce::String systemUiLanguage();
} // namespace zal::platform
