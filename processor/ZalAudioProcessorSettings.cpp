#include "processor/ZalAudioProcessor.h"

#include "platform/SystemLanguage.h"
#include "platform/UserFolders.h"
#include "processor/SettingsStore.h"

#include <ZalTranslations.h>

#include <juce_cryptography/juce_cryptography.h>

namespace
{
const char* const userNameKey = "UserName";
const char* const tripKeyKey = "TripKey";
const char* const languageKey = "Language";
const char* const icloudKey = "SaveStatusOnIcloud";
} // namespace

juce::File ZalAudioProcessor::getSettingsFileLocation()
{
    const auto roaming = zal::platform::roamingAppDataFolder();
    if (roaming == juce::File())
        return {};
    return roaming.getChildFile ("TORVELD").getChildFile ("ZAL_Settings.xml");
}

void ZalAudioProcessor::loadSettings()
{
    // Every write goes through writeChangedSettings, which merges with what
    // other instances stored.
    settingsFile = std::make_unique<zal::SettingsStore> (getSettingsFileLocation());
    settingsFile->reload();

    // A missing answer means yes; the file says so from the first write on.
    if (! settingsFile->containsKey (icloudKey))
        storeSetting (icloudKey, "true", false);
    userName = settingsFile->getValue (userNameKey);
    setTripKey (settingsFile->getValue (tripKeyKey));
    setLanguage (settingsFile->getValue (languageKey), false);
}

void ZalAudioProcessor::saveSettings()
{
    if (settingsFile == nullptr)
        return;
    writeChangedSettings();
}

void ZalAudioProcessor::storeSetting (const juce::String& key, const juce::String& value, bool writeNow)
{
    if (settingsFile == nullptr)
        return;
    if (writeNow)
        settingsFile->reload();
    if (! settingsFile->containsKey (key) || settingsFile->getValue (key) != value)
    {
        settingsFile->setValue (key, value);
        changedSettings.set (key, value);
    }
    if (writeNow)
        writeChangedSettings();
}

void ZalAudioProcessor::writeChangedSettings()
{
    if (settingsFile == nullptr || changedSettings.size() == 0)
        return;
    // Another instance may have written since we read: take its file and lay
    // only our own changes over it. JUCE writes through a temporary file.
    settingsFile->reload();
    for (int i = 0; i < changedSettings.size(); ++i)
        settingsFile->setValue (changedSettings.getAllKeys()[i], changedSettings.getAllValues()[i]);
    if (settingsFile->save())
        changedSettings.clear();
}

void ZalAudioProcessor::setUserName (const juce::String& name)
{
    userName = name;
    storeSetting (userNameKey, userName, true);
}

void ZalAudioProcessor::setTripKey (const juce::String& key)
{
    tripKey = key.trim();
    tripKeyMD5 = tripKey.isEmpty() ? juce::String() : juce::MD5 (tripKey.toUTF8()).toHexString();
    storeSetting (tripKeyKey, tripKey, true);
}

void ZalAudioProcessor::setSaveStatusOnIcloud (bool save)
{
    storeSetting (icloudKey, save ? "true" : "false", true);
}

bool ZalAudioProcessor::getSaveStatusOnIcloud() const
{
    return settingsFile == nullptr || settingsFile->getValue (icloudKey, "true") == "true";
}

void ZalAudioProcessor::setLanguage (const juce::String& code, bool save)
{
    // "System Default" resolves to the system's language when it is one we have.
    language = code == "en" || code == "ja" ? code : zal::platform::systemUiLanguage();
    if (save)
        storeSetting (languageKey, language, true);

    const bool japanese = language == "ja";
    const auto text = japanese ? juce::String::fromUTF8 (ZalTranslations::Japanese_txt, ZalTranslations::Japanese_txtSize)
                               : juce::String::fromUTF8 (ZalTranslations::English_txt, ZalTranslations::English_txtSize);
    // One table for the whole process: the last instance to choose decides.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
}
