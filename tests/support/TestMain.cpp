#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    // Tests must never touch the real user folders: HOME is set by ctest;
    // a test binary run by hand gets a private folder instead.
    if (std::getenv("ZAL_TEST_HOME") == nullptr)
    {
        auto home = std::filesystem::temp_directory_path() / "zal3-test-home";
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("ZAL_TEST_HOME", home.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
