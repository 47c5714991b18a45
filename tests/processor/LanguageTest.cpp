#include "ProcessorFixture.h"

#include <cstdlib>

using namespace zaltest;

namespace
{
// Sets the locale variables for one test and puts back what was there.
struct Locale : ::testing::Test
{
    void SetUp() override
    {
        for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
            if (auto* value = std::getenv (name))
                saved.emplace_back (name, value);
        unsetenv ("LC_ALL");
        unsetenv ("LC_MESSAGES");
        ZalAudioProcessor::getSettingsFileLocation().deleteFile();
    }
    void TearDown() override
    {
        unsetenv ("LANG");
        for (auto& [name, value] : saved)
            setenv (name.c_str(), value.c_str(), 1);
        ZalAudioProcessor::getSettingsFileLocation().deleteFile();
        makeProcessor()->setLanguage ("en", false);
    }
    static juce::String storedLanguage()
    {
        if (auto xml = juce::parseXML (ZalAudioProcessor::getSettingsFileLocation()))
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                if (e->getStringAttribute ("name") == "Language")
                    return e->getStringAttribute ("val");
        return "<absent>";
    }
    std::vector<std::pair<std::string, std::string>> saved;
};
} // namespace

// Guards against the system language being ignored without a stored choice,
// or an unsupported one showing anything but English.
TEST_F (Locale, NoStoredLanguageFollowsTheSystem)
{
    const std::tuple<const char*, const char*, const char*> cases[] {
        { "ja_JP.UTF-8", "ja", "\xe3\x81\xaf\xe3\x81\x84" },
        { "fr_FR.UTF-8", "", "Yes" },
        { "en_GB.UTF-8", "en", "Yes" },
    };
    for (const auto& [lang, code, yes] : cases)
    {
        setenv ("LANG", lang, 1);
        auto processor = makeProcessor();
        EXPECT_EQ (processor->language, code) << lang;
        EXPECT_EQ (TRANS ("Yes"), juce::String::fromUTF8 (yes)) << lang;
    }
}

// Guards against "System Default" storing the unresolved choice, and a
// language tried out without saving reaching the file.
TEST_F (Locale, SavingStoresTheResolvedLanguageAndPreviewsDoNot)
{
    setenv ("LANG", "ja_JP.UTF-8", 1);
    auto processor = makeProcessor();
    processor->setLanguage ("", true);
    EXPECT_EQ (storedLanguage(), "ja");

    setenv ("LANG", "fr_FR.UTF-8", 1);
    processor->setLanguage ("", true);
    EXPECT_EQ (storedLanguage(), "");
    EXPECT_EQ (TRANS ("Cancel"), "Cancel");

    processor->setLanguage ("ja", false);
    EXPECT_EQ (TRANS ("Cancel"), juce::String::fromUTF8 ("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab"));
    EXPECT_EQ (storedLanguage(), "");

    // A stored choice wins over the system language.
    processor->setLanguage ("ja", true);
    setenv ("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ (makeProcessor()->language, "ja");
    EXPECT_EQ (TRANS ("No"), juce::String::fromUTF8 ("\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88"));
}
