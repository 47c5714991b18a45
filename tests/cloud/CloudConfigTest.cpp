// Where requests go: base addresses default to the real services, move only
// to acceptable addresses (plain http only to loopback), and the token folder
// follows the application data folder that tests inject.
#include "CloudTestSupport.h"

#include "addons/cloud/KdCloudConfig.h"

#include <cstdlib>

using kdjuce::KdCloudConfig;
using Service = KdCloudConfig::Service;

namespace
{
const Service allServices[] = { Service::googleSignIn, Service::googleDrive, Service::microsoftSignIn, Service::microsoftGraph };

struct ResetConfig
{
    ~ResetConfig()
    {
        for (auto s : allServices)
            KdCloudConfig::setBaseAddress(s, {});
        KdCloudConfig::setApplicationDataFolder({});
    }
};
} // namespace

// Accepted and refused base addresses: a plain-http address off the machine would send tokens in clear.
TEST(CloudConfig, AcceptableBaseAddresses)
{
    const std::pair<const char*, bool> table[] = {
        { "https://oauth2.googleapis.com", true },
        { "https://graph.microsoft.com/", true },
        { "https://example.org:8443", true },
        { "http://127.0.0.1:8080", true },
        { "http://127.0.0.1", true },
        { "http://127.1.2.3:1", true },
        { "http://localhost:65535", true },
        { "http://[::1]:9000", true },
        { "http://example.org", false },
        { "http://10.0.0.1:80", false },
        { "http://127.0.0.1.example.org", false },
        { "http://127.0.0.1@example.org", false },
        { "http://127.0.0.1:0", false },
        { "http://127.0.0.1:65536", false },
        { "http://127.0.0.1:80x", false },
        { "https://host/path", false },
        { "https://host?q", false },
        { "ftp://127.0.0.1", false },
        { "file:///etc/passwd", false },
        { "127.0.0.1:80", false },
        { "", false },
    };
    for (auto& [address, ok] : table)
        EXPECT_EQ(KdCloudConfig::isAcceptableBaseAddress(address), ok) << address;
}

// Request addresses (a download address handed out by a service): http(s) only, plain http only to loopback.
TEST(CloudConfig, AcceptableRequestAddresses)
{
    EXPECT_TRUE(KdCloudConfig::isAcceptableRequestAddress("https://cdn.example.org/a/b?sig=1"));
    EXPECT_TRUE(KdCloudConfig::isAcceptableRequestAddress("http://127.0.0.1:5000/download/x?token=y"));
    EXPECT_FALSE(KdCloudConfig::isAcceptableRequestAddress("http://cdn.example.org/a"));
    EXPECT_FALSE(KdCloudConfig::isAcceptableRequestAddress("file:///etc/passwd"));
    EXPECT_FALSE(KdCloudConfig::isAcceptableRequestAddress("ftp://127.0.0.1/x"));
}

// Defaults, the setter, the environment, and a refused setting keeping the one in use.
TEST(CloudConfig, BaseAddressSources)
{
    ResetConfig reset;
    ::unsetenv("KDJUCE_GOOGLE_DRIVE_BASE");
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::googleSignIn), "https://oauth2.googleapis.com");
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::googleDrive), "https://www.googleapis.com");
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::microsoftSignIn), "https://login.microsoftonline.com");
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::microsoftGraph), "https://graph.microsoft.com");

    ::setenv("KDJUCE_GOOGLE_DRIVE_BASE", "http://127.0.0.1:4321/", 1);
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::googleDrive), "http://127.0.0.1:4321");
    ::setenv("KDJUCE_GOOGLE_DRIVE_BASE", "http://evil.example.org", 1);
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::googleDrive), "https://www.googleapis.com");
    ::unsetenv("KDJUCE_GOOGLE_DRIVE_BASE");

    EXPECT_TRUE(KdCloudConfig::setBaseAddress(Service::microsoftGraph, "http://127.0.0.1:999"));
    EXPECT_FALSE(KdCloudConfig::setBaseAddress(Service::microsoftGraph, "http://graph.example.org"));
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::microsoftGraph), "http://127.0.0.1:999");
    EXPECT_TRUE(KdCloudConfig::setBaseAddress(Service::microsoftGraph, {}));
    EXPECT_EQ(KdCloudConfig::getBaseAddress(Service::microsoftGraph), "https://graph.microsoft.com");
}

// The application data folder: JUCE's by default (which follows HOME), or the injected one.
TEST(CloudConfig, ApplicationDataFolder)
{
    ResetConfig reset;
    EXPECT_EQ(KdCloudConfig::getApplicationDataFolder(), juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
    cloudtest::ScratchFolder scratch;
    KdCloudConfig::setApplicationDataFolder(scratch.get());
    EXPECT_EQ(KdCloudConfig::getApplicationDataFolder(), scratch.get());
}
