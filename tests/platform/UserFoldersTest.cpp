#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Guards against tests writing into the real user's folders: both folders must follow HOME.
TEST (UserFolders, FollowHome)
{
    const juce::File home (juce::String::fromUTF8 (std::getenv ("HOME")));
    ASSERT_TRUE (home.isDirectory());
    EXPECT_TRUE (zal::platform::roamingAppDataFolder().isAChildOf (home)) << zal::platform::roamingAppDataFolder().getFullPathName();
    EXPECT_TRUE (zal::platform::documentsFolder().isAChildOf (home)) << zal::platform::documentsFolder().getFullPathName();
}
