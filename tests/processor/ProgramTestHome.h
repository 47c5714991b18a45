#pragma once

#include "processor/ZalAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

// A fresh HOME for one test: its own bank file and user program folder, so
// tests neither see each other's files nor the other test programs' ones.
namespace zaltest
{
class ProgramTestHome
{
public:
    explicit ProgramTestHome (const char* name)
        : previous (std::getenv ("HOME")),
          home (juce::File (previous).getChildFile ("programs").getChildFile (name))
    {
        home.deleteRecursively();
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ProgramTestHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    juce::File bankFile() const { return home.getChildFile (".config/ZAL/Default.zalpresets"); }
    juce::File soundsFolder() const { return home.getChildFile ("Documents/ZAL/Sounds"); }
    const juce::File& folder() const { return home; }

private:
    juce::String previous;
    juce::File home;
};

// Asks for the user program list, as the Folder tab does when it shows, and
// runs the message loop until the walk's result is in it (false after a
// minute: a walk that hangs).
inline bool listUserPrograms (ZalAudioProcessor& processor)
{
    processor.scanUserProgramFiles();
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
    while (processor.isScanningUserPrograms())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

// The listed names, in list order.
inline juce::StringArray userProgramNames (ZalAudioProcessor& processor)
{
    juce::StringArray names;
    for (int i = 0; i < processor.getNumUserPrograms(); ++i)
        names.add (processor.getUserProgramName (i));
    return names;
}
} // namespace zaltest
