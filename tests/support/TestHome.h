// Tests must never touch the real user folders: ctest sets HOME; a test
// binary run by hand gets a private folder instead.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace zaltest
{
inline void usePrivateHomeWhenRunByHand()
{
    if (std::getenv("ZAL_TEST_HOME") != nullptr)
        return;
    auto home = std::filesystem::temp_directory_path() / "zal3-test-home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("ZAL_TEST_HOME", home.c_str(), 1);
}
} // namespace zaltest
