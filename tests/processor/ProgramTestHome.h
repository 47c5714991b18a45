#pragma once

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
} // namespace zaltest
