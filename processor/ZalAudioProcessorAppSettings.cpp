#include "processor/ZalAudioProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// Set by the standalone application while its plug-in holder exists.
std::atomic<juce::ApplicationProperties*> standaloneAppProperties { nullptr };

// Set and used on the message thread only.
std::function<void()>& audioSetupOpener()
{
    static std::function<void()> opener;
    return opener;
}
} // namespace

void ZalAudioProcessor::setStandaloneAppProperties (juce::ApplicationProperties* properties)
{
    standaloneAppProperties.store (properties);
}

juce::PropertiesFile* ZalAudioProcessor::getAppUserSettings() const
{
    if (auto* properties = standaloneAppProperties.load())
        return properties->getUserSettings();
    return nullptr;
}

bool ZalAudioProcessor::getAppSettingBool (const juce::String& key) const
{
    if (auto* settings = getAppUserSettings())
        return settings->getBoolValue (key, true);
    return true;
}

bool ZalAudioProcessor::setAppSetting (const juce::String& key, const juce::var& value)
{
    auto* settings = getAppUserSettings();
    if (settings == nullptr)
        return false;
    settings->setValue (key, value);
    return settings->saveIfNeeded();
}

bool ZalAudioProcessor::isStandaloneHolderPresent() const
{
    return standaloneAppProperties.load() != nullptr;
}

void ZalAudioProcessor::setAudioSetupOpener (std::function<void()> opener)
{
    audioSetupOpener() = std::move (opener);
}

bool ZalAudioProcessor::hasAudioSetupOpener()
{
    return audioSetupOpener() != nullptr;
}

bool ZalAudioProcessor::openAudioSetup()
{
    // A copy: the dialog may run a loop in which the standalone clears the hook.
    auto opener = audioSetupOpener();
    if (! opener)
        return false;
    opener();
    return true;
}
