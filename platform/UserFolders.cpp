/*
 * Asks JUCE for the two per-user folders on each call; neither is created here.
 */
#include "platform/UserFolders.h"

namespace zal::platform
{
juce::File roamingAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace zal::platform
