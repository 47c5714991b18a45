/*
 * Builds the program's folder paths on the platform's own roots; a path comes back whether or not
 * createDirectory managed to make the folder.
 */
#include "processor/ProgramFolders.h"

#include "platform/UserFolders.h"

juce::File getRoamingAppDataFolder()
{
    return zal::platform::roamingAppDataFolder();
}

juce::URL getAppDataFolder()
{
    auto folder = getRoamingAppDataFolder().getChildFile ("ZAL");
    folder.createDirectory();
    return juce::URL (folder);
}

juce::File getUserSoundsFolder()
{
    auto zal = zal::platform::documentsFolder().getChildFile ("ZAL");
    zal.createDirectory();
    auto sounds = zal.getChildFile ("Sounds");
    sounds.createDirectory();
    return sounds;
}
