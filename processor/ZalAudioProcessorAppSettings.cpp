#include "processor/ZalAudioProcessor.h"

#include "processor/AppSettingsFile.h"

namespace
{
// Set by the standalone application while its plug-in holder exists.
std::atomic<zal::AppSettingsFile*> standaloneAppSettings { nullptr };

// Set and used on the message thread only.
std::function<void()>& audioSetupOpener()
{
    static std::function<void()> opener;
    return opener;
}
} // namespace

void ZalAudioProcessor::setStandaloneAppProperties (zal::AppSettingsFile* settings)
{
    standaloneAppSettings.store (settings);
}

juce::PropertySet* ZalAudioProcessor::getAppUserSettings() const
{
    return standaloneAppSettings.load();
}

bool ZalAudioProcessor::getAppSettingBool (const juce::String& key) const
{
    if (auto* settings = getAppUserSettings())
        return settings->getBoolValue (key, true);
    return true;
}

bool ZalAudioProcessor::setAppSetting (const juce::String& key, const juce::var& value)
{
    auto* settings = standaloneAppSettings.load();
    if (settings == nullptr)
        return false;
    settings->setValue (key, value);
    // Written at once: the answer stays if the program is killed.
    return settings->saveIfNeeded();
}

bool ZalAudioProcessor::isStandaloneHolderPresent() const
{
    return standaloneAppSettings.load() != nullptr;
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
