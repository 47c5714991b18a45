#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// Where the community service lives: the base address to which "/patches",
// "/upload" and "/delete/..." are appended, and the download base to which a
// patch's storage path is appended. The built-in defaults reach no real host;
// ZAL_COMMUNITY_URL and ZAL_COMMUNITY_DOWNLOAD_URL point the plug-in and the
// standalone program at a service of one's own.
struct CommunityAddresses
{
    static constexpr const char* defaultBase = "https://community.invalid";
    static constexpr const char* defaultDownloadBase = "https://community.invalid/files/";
    static constexpr const char* baseVariable = "ZAL_COMMUNITY_URL";
    static constexpr const char* downloadBaseVariable = "ZAL_COMMUNITY_DOWNLOAD_URL";

    juce::String base = defaultBase;                 // no trailing "/"
    juce::String downloadBase = defaultDownloadBase; // always ends with "/"

    // The defaults, overridden by the environment where it holds usable
    // addresses. Without a download variable, the base's "/files/" is used.
    static CommunityAddresses fromEnvironment();

    // Sets both addresses; an address that is not usable keeps the previous one
    // and makes the result false.
    bool set (const juce::String& newBase, const juce::String& newDownloadBase);

    // https anywhere; plain http only to a loopback host (127.0.0.0/8,
    // localhost, [::1]), so nothing leaves the machine unencrypted.
    static bool isUsableAddress (const juce::String& address);
};
} // namespace zal
