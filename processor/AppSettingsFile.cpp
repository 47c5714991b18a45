/*
 * Keeps settings in memory and in one file. The constructor loads them, a change marks them as
 * unsaved and may start a timer or save at once, and the destructor writes what is still unsaved.
 * When the file cannot be read, or is damaged and cannot be moved aside, writable is cleared and
 * save writes nothing. The audio set-up, an XML text stored as one value, is checked on loading,
 * on reading and before writing. AudioSetupHeldBack takes it out of the values for a time while
 * the file keeps it.
 */
#include "processor/AppSettingsFile.h"

#include "processor/SettingsStore.h"

namespace zal
{
namespace
{
void logAppSettings (const juce::File& file, const juce::String& text)
{
    juce::Logger::writeToLog ("ZAL3: settings " + file.getFullPathName() + text);
}
} // namespace

// Used for writing as well as for reading, so both work to the same limits.
OutsideXmlLimits AppSettingsFile::readLimits()
{
    OutsideXmlLimits limits;
    limits.maxBytes = maxFileBytes;
    return limits;
}

OutsideXmlLimits AppSettingsFile::audioSetupLimits()
{
    OutsideXmlLimits limits;
    limits.maxBytes = 64 * 1024;
    limits.maxDepth = 3;
    limits.maxNodes = 2048;
    return limits;
}

AppSettingsFile::AppSettingsFile (const juce::File& fileToUse, int msBeforeSaving)
    : file (fileToUse), millisecondsBeforeSaving (msBeforeSaving)
{
    load();
}

AppSettingsFile::~AppSettingsFile()
{
    saveIfNeeded();
}

void AppSettingsFile::load()
{
    auto read = readSettingsFile (file, readLimits());
    switch (read.outcome)
    {
        case SettingsFileRead::Outcome::missing:
            return;

        case SettingsFileRead::Outcome::unreadable:
            // Not ours to replace: it stays as it is, and so does all we change.
            writable = false;
            logAppSettings (file, " not used and left as it is (" + read.problem + "); settings are not saved this time");
            return;

        case SettingsFileRead::Outcome::damaged:
            if (const auto aside = moveSettingsFileAside (file); aside != juce::File())
                logAppSettings (file, " not used (" + read.problem + "): moved aside to " + aside.getFullPathName());
            else
            {
                writable = false;
                logAppSettings (file, " not used (" + read.problem + ") and could not be moved aside; settings are not saved this time");
            }
            return;

        case SettingsFileRead::Outcome::read:
            break;
    }

    // Checked while the values are still local, so a set-up that does not parse never reaches the
    // shared ones.
    checkAudioSetup (read.values);
    const juce::ScopedLock lock (getLock());
    getAllProperties() = read.values;
}

// Gives the parsed set-up, or removes the value and logs the reason when it does not parse. An
// empty value also gives null but stays in place. It changes the array it is handed, so a caller
// passing the shared values must hold the lock.
std::unique_ptr<juce::XmlElement> AppSettingsFile::checkAudioSetup (juce::StringPairArray& values)
{
    // JUCE's holder stores an empty text for no set-up.
    if (values[audioSetupKey].isEmpty())
        return {};
    auto parsed = parseOutsideXml (values[audioSetupKey], audioSetupLimits());
    if (parsed.element != nullptr)
        return std::move (parsed.element);
    values.remove (audioSetupKey);
    logAppSettings (file, ": the audio set-up is not used (" + parsed.error + "): dropped, the devices start as on a first start");
    return {};
}

std::unique_ptr<juce::XmlElement> AppSettingsFile::readAudioSetup()
{
    const juce::ScopedLock lock (getLock());
    auto& values = getAllProperties();
    // While the set-up is held back, callers are told there is none, even if a new one has been
    // stored meanwhile.
    if (audioSetupHeldBack || ! values.containsKey (audioSetupKey))
        return {};
    return checkAudioSetup (values);
}

bool AppSettingsFile::save()
{
    stopTimer();
    // A failed write is tried again only after the next change.
    needsWriting = false;
    if (! writable || file == juce::File())
        return false;

    juce::StringPairArray values { false };
    {
        // The values are copied under the lock and written after it is released, so other threads
        // do not wait for the disk.
        const juce::ScopedLock lock (getLock());
        values = getAllProperties();
        // The held-back set-up goes into the copy only: the file keeps it while the values in
        // memory stay without it. A set-up stored meanwhile takes precedence.
        if (audioSetupHeldBack && ! values.containsKey (audioSetupKey))
            values.set (audioSetupKey, heldBackAudioSetup);
        // A set-up the next start would drop is not written either.
        const bool hadAudioSetup = values.containsKey (audioSetupKey);
        // This removes a bad set-up from the copy, so the shared values need the same removal
        // below; otherwise each save would find and log it again.
        checkAudioSetup (values);
        if (hadAudioSetup && ! values.containsKey (audioSetupKey))
            getAllProperties().remove (audioSetupKey);
    }

    const auto result = writeSettingsFile (file, values, readLimits(), platform::FileAccess::asBefore);
    if (result.failed())
        logAppSettings (file, " not saved: " + result.getErrorMessage());
    return result.wasOk();
}

bool AppSettingsFile::saveIfNeeded()
{
    // Having nothing to write counts as success.
    return ! needsWriting || save();
}

void AppSettingsFile::propertyChanged()
{
    // A positive delay starts again with each change, so with 1000 ms a run of quick changes is
    // written once, a second after the last. Zero saves within the call. A negative value leaves
    // the writing to save, saveIfNeeded or the destructor.
    needsWriting = true;
    if (millisecondsBeforeSaving > 0)
        startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        save();
}

void AppSettingsFile::timerCallback()
{
    saveIfNeeded();
}

AppSettingsFile::AudioSetupHeldBack::AudioSetupHeldBack (AppSettingsFile& s) : settings (s)
{
    const juce::ScopedLock lock (settings.getLock());
    auto& values = settings.getAllProperties();
    if (settings.audioSetupHeldBack || ! values.containsKey (audioSetupKey))
        return;
    // The value is kept aside before its removal, which works on the array directly and so does
    // not mark the settings as changed.
    settings.heldBackAudioSetup = values[audioSetupKey];
    settings.audioSetupHeldBack = true;
    values.remove (audioSetupKey);
}

AppSettingsFile::AudioSetupHeldBack::~AudioSetupHeldBack()
{
    const juce::ScopedLock lock (settings.getLock());
    // The flag is clear when there was no set-up to hold back.
    if (! settings.audioSetupHeldBack)
        return;
    auto& values = settings.getAllProperties();
    // A set-up stored during the hold is newer and stays; the old one returns only if there is
    // none.
    if (! values.containsKey (audioSetupKey))
        values.set (audioSetupKey, settings.heldBackAudioSetup);
    settings.heldBackAudioSetup = {};
    settings.audioSetupHeldBack = false;
}
} // namespace zal
