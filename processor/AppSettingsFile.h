#pragma once

#include "processor/OutsideXml.h"

#include <juce_events/juce_events.h>

namespace zal
{
// The standalone program's own settings file (~/.ZAL3/ZAL3.settings): JUCE's
// standalone window and holder keep the window's place, the audio set-up and
// the plug-in state in it, the program its own answers. It stands where
// JUCE's PropertiesFile would, whose parser never sees the file or a value
// in it:
// - a document our reader refuses is moved aside, as
//   "ZAL3 (unreadable).settings", and the program starts without it;
// - a value that holds XML (the audio set-up) is read by our reader with
//   small limits: one it refuses is dropped and the rest kept;
// - our writer writes it, a few seconds after a change and when it goes,
//   each value as the text of its val attribute, and only when our reader
//   would read it back: what the program writes there is what it reads.
// What it does is logged. Message thread only.
class AppSettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    static constexpr const char* audioSetupKey = "audioSetup";
    // The plug-in state is kept in Base64: room for the largest state.
    static constexpr size_t maxFileBytes = maxStateChunkBytes / 3 * 4 + 1024 * 1024;
    static OutsideXmlLimits readLimits();
    // A device set-up is a few hundred bytes: one element with an element
    // for each MIDI device in it.
    static OutsideXmlLimits audioSetupLimits();

    // Reads the file. Changes are written millisecondsBeforeSaving after
    // they are made: at once with 0, only by save() when negative.
    explicit AppSettingsFile (const juce::File& file, int millisecondsBeforeSaving = 3000);
    // Writes what is not saved yet.
    ~AppSettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Writes every value now. False when nothing was written (the file is not
    // ours to write, our reader would not read it back, the write failed):
    // the file on disk stays as it was, and the log says why.
    bool save();
    // Writes only when something changed since the last write.
    bool saveIfNeeded();
    bool needsToBeSaved() const { return needsWriting; }

    // The audio set-up as our reader reads it, null when there is none; one
    // it refuses is dropped.
    std::unique_ptr<juce::XmlElement> readAudioSetup();

    // JUCE's standalone holder reads the audio set-up with JUCE's parser as
    // it is made: while one of these lives the set shows no set-up. A save
    // meanwhile still writes it.
    class AudioSetupHeldBack
    {
    public:
        explicit AudioSetupHeldBack (AppSettingsFile& settings);
        ~AudioSetupHeldBack();

    private:
        AppSettingsFile& settings;
        JUCE_DECLARE_NON_COPYABLE (AudioSetupHeldBack)
    };

private:
    void load();
    // Our reader's tree of the audio set-up in `values`, null when there is
    // none; one it refuses is dropped from `values`, and logged.
    std::unique_ptr<juce::XmlElement> checkAudioSetup (juce::StringPairArray& values);
    void propertyChanged() override;
    void timerCallback() override;

    juce::File file;
    int millisecondsBeforeSaving;
    bool writable = true;
    bool needsWriting = false;
    juce::String heldBackAudioSetup;
    bool audioSetupHeldBack = false;
};
} // namespace zal
