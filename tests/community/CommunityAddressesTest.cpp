// Where requests go: defaults that reach no real host, the environment
// override, and plain http only to this machine.
#include "processor/CommunityAddresses.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zal::CommunityAddresses;

// Guards against plain http to another machine, or a usable address being refused.
TEST (CommunityAddresses, HttpsAnywhereHttpOnlyToLoopback)
{
    const struct { const char* address; bool usable; } cases[] = {
        { "https://patches.example.org", true },
        { "https://patches.example.org:8443/api", true },
        { "http://127.0.0.1:8080", true },
        { "http://127.3.4.5", true },
        { "http://localhost:9000/", true },
        { "http://[::1]:9000", true },
        { "http://example.org", false },
        { "http://10.0.0.1", false },
        { "http://127.0.0.1.example.org", false },
        { "http://127.0.0.1@example.org", false },
        { "http://localhost.example.org", false },
        { "ftp://127.0.0.1", false },
        { "127.0.0.1:8080", false },
        { "https://", false },
        { "", false },
        { "https://a b", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (CommunityAddresses::isUsableAddress (c.address), c.usable) << c.address;
}

// Guards against defaults that could reach a real host, and malformed download bases.
TEST (CommunityAddresses, DefaultsAndNormalisedForms)
{
    CommunityAddresses addresses;
    EXPECT_TRUE (addresses.base.contains (".invalid"));
    EXPECT_TRUE (addresses.downloadBase.contains (".invalid"));

    EXPECT_TRUE (addresses.set ("http://127.0.0.1:5000/", "http://127.0.0.1:5000/files"));
    EXPECT_EQ (addresses.base, "http://127.0.0.1:5000");
    EXPECT_EQ (addresses.downloadBase, "http://127.0.0.1:5000/files/");

    // A refused address keeps the previous one.
    EXPECT_FALSE (addresses.set ("http://example.org", "https://cdn.example.org/p/"));
    EXPECT_EQ (addresses.base, "http://127.0.0.1:5000");
    EXPECT_EQ (addresses.downloadBase, "https://cdn.example.org/p/");
}

// Guards against an environment override that is ignored, or one that sends plain http off the machine.
TEST (CommunityAddresses, EnvironmentOverridesWhenUsable)
{
    setenv (CommunityAddresses::baseVariable, "http://127.0.0.1:7000", 1);
    unsetenv (CommunityAddresses::downloadBaseVariable);
    auto addresses = CommunityAddresses::fromEnvironment();
    EXPECT_EQ (addresses.base, "http://127.0.0.1:7000");
    EXPECT_EQ (addresses.downloadBase, "http://127.0.0.1:7000/files/");

    setenv (CommunityAddresses::downloadBaseVariable, "https://store.example.org/zal", 1);
    addresses = CommunityAddresses::fromEnvironment();
    EXPECT_EQ (addresses.downloadBase, "https://store.example.org/zal/");

    setenv (CommunityAddresses::baseVariable, "http://example.org", 1);
    addresses = CommunityAddresses::fromEnvironment();
    EXPECT_EQ (addresses.base, CommunityAddresses::defaultBase);

    unsetenv (CommunityAddresses::baseVariable);
    unsetenv (CommunityAddresses::downloadBaseVariable);
    addresses = CommunityAddresses::fromEnvironment();
    EXPECT_EQ (addresses.base, CommunityAddresses::defaultBase);
    EXPECT_EQ (addresses.downloadBase, CommunityAddresses::defaultDownloadBase);
}
