#pragma once

#include <juce_core/juce_core.h>

namespace kdjuce
{
// Where the cloud library sends its requests and keeps its token files.
// The base addresses default to the real services; the environment variables
// below, or setBaseAddress, point them elsewhere (tests use a local fake).
// A base address is scheme://host[:port] with nothing after it; https goes
// anywhere, plain http only to the loopback interface.
class KdCloudConfig
{
public:
    enum class Service
    {
        googleSignIn,    // KDJUCE_GOOGLE_SIGNIN_BASE    device code and token endpoints
        googleDrive,     // KDJUCE_GOOGLE_DRIVE_BASE     Drive v3 REST API
        microsoftSignIn, // KDJUCE_MICROSOFT_SIGNIN_BASE identity platform v2.0
        microsoftGraph   // KDJUCE_MICROSOFT_GRAPH_BASE  Graph v1.0
    };

    // The base address in use, without a trailing slash.
    static juce::String getBaseAddress(Service service);
    static juce::String getDefaultBaseAddress(Service service);
    // Sets it (an empty text goes back to the environment or the default).
    // Refuses, and keeps the current one, when the address is not acceptable.
    static bool setBaseAddress(Service service, const juce::String& address);

    // Whether the text is a usable base address (see above); a trailing "/" is allowed.
    static bool isAcceptableBaseAddress(const juce::String& address);
    // http or https; plain http only to the loopback interface.
    static bool isAcceptableRequestAddress(const juce::String& address);
    static bool isLoopbackHost(const juce::String& host);

    // The roaming application data folder under which the token files live;
    // by default juce::File::userApplicationDataDirectory.
    static juce::File getApplicationDataFolder();
    static void setApplicationDataFolder(const juce::File& folder); // a default File goes back to the default

    // Every network time limit of the library is multiplied by this factor
    // (default 1: the real limits). Tests shorten the limits with it so a
    // request that never ends can be shown to end; nothing else should.
    static void setTimeLimitScale(double scale); // values <= 0 go back to 1
    // A time limit of the library in milliseconds, scaled; at least 1.
    static int scaledTimeLimit(int milliseconds);

private:
    KdCloudConfig() = delete;
};
} // namespace kdjuce
