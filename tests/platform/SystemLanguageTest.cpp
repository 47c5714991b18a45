/*
 * Checks how the system language is derived from the process environment, once as an ISO 639 code
 * and once as a user interface language. A scoped helper sets the locale variables, the two
 * lookups run while it lives, and its destructor restores them. The environment belongs to the
 * whole process, so each helper must end before the next case starts.
 */
#include "platform/SystemLanguage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Sets the three locale variables for one case and puts the old values back.
class LocaleEnvironment
{
public:
    LocaleEnvironment (const char* lcAll, const char* lcMessages, const char* lang)
    {
        for (auto* name : names)
        {
            auto* value = std::getenv (name);
            // An unset variable is kept as nullopt, apart from one set to empty. The text is
            // copied because a later setenv may invalidate getenv's pointer.
            saved.push_back (value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }
        set ("LC_ALL", lcAll);
        set ("LC_MESSAGES", lcMessages);
        set ("LANG", lang);
    }

    ~LocaleEnvironment()
    {
        // Relies on `saved` having been filled in the order of `names`.
        for (size_t i = 0; i < 3; ++i)
            set (names[i], saved[i] ? saved[i]->c_str() : nullptr);
    }

private:
    static void set (const char* name, const char* value)
    {
        if (value == nullptr)
            ::unsetenv (name);
        else
            ::setenv (name, value, 1);
    }

    static constexpr const char* names[3] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::vector<std::optional<std::string>> saved;
};
} // namespace

// Guards against the wrong variable winning (LC_ALL, LC_MESSAGES, LANG; empty ones skipped) or a misread name.
TEST (SystemLanguage, ReadsTheLocaleVariablesInOrder)
{
    struct Case { const char* lcAll; const char* lcMessages; const char* lang; const char* iso; const char* ui; };
    // In the row "", "ja_JP.eucJP", "fr_FR", the empty LC_ALL is skipped and LC_MESSAGES gives
    // "ja" before LANG counts. With "de_DE@euro" the interface language is empty: LANG's Japanese
    // does not step in.
    const Case cases[] = {
        { nullptr, nullptr, nullptr, "en", "en" },
        { nullptr, nullptr, "ja_JP.UTF-8", "ja", "ja" },
        { nullptr, nullptr, "fr_FR.UTF-8", "fr", "" },
        { nullptr, nullptr, "en_GB.UTF-8", "en", "en" },
        { "ja_JP.UTF-8", nullptr, "en_US.UTF-8", "ja", "ja" },
        { "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "en", "en" },
        { "", "ja_JP.eucJP", "fr_FR", "ja", "ja" },
        { nullptr, "de_DE@euro", "ja_JP.UTF-8", "de", "" },
        { nullptr, "", "", "en", "en" },
        { nullptr, nullptr, "C", "en", "en" },
        { nullptr, nullptr, "POSIX", "en", "en" },
        { nullptr, nullptr, "C.UTF-8", "en", "en" },
        { nullptr, nullptr, "ja", "ja", "ja" },
        { nullptr, nullptr, "JA_jp.utf8", "ja", "ja" },
        { nullptr, nullptr, "/usr/lib/locale/x", "en", "en" },
    };
    for (const auto& c : cases)
    {
        LocaleEnvironment environment (c.lcAll, c.lcMessages, c.lang);
        const auto describe = juce::String (c.lcAll ? c.lcAll : "-") + " | " + (c.lcMessages ? c.lcMessages : "-") + " | " + (c.lang ? c.lang : "-");
        EXPECT_EQ (zal::platform::systemLanguageIso639(), juce::String (c.iso)) << describe;
        EXPECT_EQ (zal::platform::systemUiLanguage(), juce::String (c.ui)) << describe;
    }
}

// Guards against asking setlocale, which would switch the whole host process's locale.
TEST (SystemLanguage, LeavesTheProcessLocaleAlone)
{
    LocaleEnvironment environment ("ja_JP.UTF-8", nullptr, nullptr);
    // A null locale only queries. The copy is needed because a later setlocale call may overwrite
    // the returned string.
    const std::string before = std::setlocale (LC_ALL, nullptr);
    EXPECT_EQ (zal::platform::systemUiLanguage(), "ja");
    EXPECT_EQ (std::string (std::setlocale (LC_ALL, nullptr)), before);
}
