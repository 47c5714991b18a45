/*
 * Decides which addresses the cloud code may talk to and holds the settings that change them at
 * run time. One Settings object, created on first use, carries the overrides, the data folder and
 * the time scale; its lock is held only for short reads and writes, so any thread may ask.
 * Addresses are taken apart by splitAddress and splitAuthority and then judged by
 * schemeAndHostAcceptable, for base and request addresses alike. A base address comes from the
 * override, else from the environment, else from the built-in default.
 */
#include "KdCloudConfig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace kdjuce
{
namespace
{
struct Settings
{
    // Guards the three members below; hold it for every access to them.
    std::mutex lock;
    // One entry per Service, in the order of the enum; an empty text means no override. A new
    // Service needs a larger array.
    std::array<juce::String, 4> overrides;
    juce::File applicationDataFolder;
    double timeLimitScale = 1.0;
};

Settings& settings()
{
    // C++ initialises a local static once even when several threads arrive together, so the lock
    // inside it is ready for the first caller.
    static Settings s;
    return s;
}

size_t indexOf(KdCloudConfig::Service service) { return static_cast<size_t>(service); }

const char* environmentName(KdCloudConfig::Service service)
{
    switch (service)
    {
        case KdCloudConfig::Service::googleSignIn: return "KDJUCE_GOOGLE_SIGNIN_BASE";
        case KdCloudConfig::Service::googleDrive: return "KDJUCE_GOOGLE_DRIVE_BASE";
        case KdCloudConfig::Service::microsoftSignIn: return "KDJUCE_MICROSOFT_SIGNIN_BASE";
        case KdCloudConfig::Service::microsoftGraph: return "KDJUCE_MICROSOFT_GRAPH_BASE";
    }
    return "";
}

juce::String withoutTrailingSlash(juce::String text)
{
    text = text.trim();
    return text.endsWithChar('/') ? text.dropLastCharacters(1) : text;
}

// Splits scheme://authority[rest]; false when there is no "://".
bool splitAddress(const juce::String& address, juce::String& scheme, juce::String& authority, juce::String& rest)
{
    // A result of 0 means that nothing stands before "://", which is refused like a missing
    // separator.
    const auto schemeEnd = address.indexOf("://");
    if (schemeEnd <= 0)
        return false;
    scheme = address.substring(0, schemeEnd).toLowerCase();
    const auto afterScheme = address.substring(schemeEnd + 3);
    const auto authorityEnd = afterScheme.indexOfAnyOf("/?#");
    authority = authorityEnd < 0 ? afterScheme : afterScheme.substring(0, authorityEnd);
    rest = authorityEnd < 0 ? juce::String() : afterScheme.substring(authorityEnd);
    return true;
}

// host[:port] of an authority without user information; false when malformed.
bool splitAuthority(const juce::String& authority, juce::String& host)
{
    if (authority.isEmpty() || authority.containsChar('@') || authority.containsAnyOf(" \t\r\n\\"))
        return false;
    juce::String port;
    // An IPv6 address contains colons itself, so its port can only follow the closing bracket.
    // "[::1]:8080" gives host "[::1]", with the brackets that isLoopbackHost expects, and port
    // "8080".
    if (authority.startsWithChar('['))
    {
        const auto close = authority.indexOfChar(']');
        if (close < 0)
            return false;
        host = authority.substring(0, close + 1);
        const auto after = authority.substring(close + 1);
        if (after.isNotEmpty())
        {
            if (! after.startsWithChar(':'))
                return false;
            port = after.substring(1);
        }
    }
    else
    {
        const auto colon = authority.indexOfChar(':');
        host = colon < 0 ? authority : authority.substring(0, colon);
        port = colon < 0 ? juce::String() : authority.substring(colon + 1);
        // A second colon means an IPv6 address without brackets, or plain nonsense.
        if (port.containsChar(':'))
            return false;
    }
    if (host.isEmpty())
        return false;
    // The test for a final colon catches "localhost:", whose port is empty and would otherwise
    // pass as no port at all.
    if (port.isNotEmpty() || authority.endsWithChar(':'))
    {
        // The length is limited before the conversion, so the number cannot overflow an int; 99999
        // is the largest that reaches the range check.
        if (! port.containsOnly("0123456789") || port.isEmpty() || port.length() > 5)
            return false;
        const auto number = port.getIntValue();
        if (number < 1 || number > 65535)
            return false;
    }
    return true;
}

// Expects the scheme in lower case, as splitAddress returns it. Schemes other than http and https
// are refused.
bool schemeAndHostAcceptable(const juce::String& scheme, const juce::String& host)
{
    if (scheme == "https")
        return true;
    return scheme == "http" && KdCloudConfig::isLoopbackHost(host);
}
} // namespace

// Judges the text alone and looks up no names. Short forms such as "127.1" are refused, as they do
// not have four parts.
bool KdCloudConfig::isLoopbackHost(const juce::String& host)
{
    const auto h = host.toLowerCase();
    if (h == "localhost" || h == "[::1]")
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    juce::StringArray parts;
    parts.addTokens(h, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    // An empty part, as in "127..0.1", needs its own test because containsOnly accepts an empty
    // text.
    for (auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}

bool KdCloudConfig::isAcceptableBaseAddress(const juce::String& address)
{
    juce::String scheme, authority, rest, host;
    if (! splitAddress(address.trim(), scheme, authority, rest))
        return false;
    // A path, query or fragment is refused because callers append their own path to the base.
    if (rest.isNotEmpty() && rest != "/")
        return false;
    return splitAuthority(authority, host) && schemeAndHostAcceptable(scheme, host);
}

// Unlike a base address, this one may carry a path and query, and surrounding blanks are not
// trimmed.
bool KdCloudConfig::isAcceptableRequestAddress(const juce::String& address)
{
    juce::String scheme, authority, rest, host;
    if (! splitAddress(address, scheme, authority, rest))
        return false;
    return splitAuthority(authority, host) && schemeAndHostAcceptable(scheme, host);
}

juce::String KdCloudConfig::getDefaultBaseAddress(Service service)
{
    switch (service)
    {
        case Service::googleSignIn: return "https://oauth2.googleapis.com";
        case Service::googleDrive: return "https://www.googleapis.com";
        case Service::microsoftSignIn: return "https://login.microsoftonline.com";
        case Service::microsoftGraph: return "https://graph.microsoft.com";
    }
    return {};
}

// The lock is released before the environment is read. The variable is looked up on each call, and
// an unacceptable value is passed over in favour of the default.
juce::String KdCloudConfig::getBaseAddress(Service service)
{
    {
        auto& s = settings();
        const std::lock_guard<std::mutex> guard(s.lock);
        if (s.overrides[indexOf(service)].isNotEmpty())
            return s.overrides[indexOf(service)];
    }
    if (const auto* fromEnvironment = std::getenv(environmentName(service)))
    {
        const auto text = juce::String::fromUTF8(fromEnvironment);
        if (isAcceptableBaseAddress(text))
            return withoutTrailingSlash(text);
    }
    return getDefaultBaseAddress(service);
}

bool KdCloudConfig::setBaseAddress(Service service, const juce::String& address)
{
    // An empty address skips the check, and storing it removes the override. A text of blanks only
    // is not empty and is refused.
    if (address.isNotEmpty() && ! isAcceptableBaseAddress(address))
        return false;
    auto& s = settings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.overrides[indexOf(service)] = withoutTrailingSlash(address);
    return true;
}

juce::File KdCloudConfig::getApplicationDataFolder()
{
    {
        auto& s = settings();
        const std::lock_guard<std::mutex> guard(s.lock);
        // A default-constructed File stands for "not set".
        if (s.applicationDataFolder != juce::File())
            return s.applicationDataFolder;
    }
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

void KdCloudConfig::setApplicationDataFolder(const juce::File& folder)
{
    auto& s = settings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.applicationDataFolder = folder;
}

void KdCloudConfig::setTimeLimitScale(double scale)
{
    auto& s = settings();
    const std::lock_guard<std::mutex> guard(s.lock);
    // Written as "greater than 0" so that NaN falls back to 1 as well.
    s.timeLimitScale = scale > 0.0 ? scale : 1.0;
}

int KdCloudConfig::scaledTimeLimit(int milliseconds)
{
    double scale = 1.0;
    {
        auto& s = settings();
        const std::lock_guard<std::mutex> guard(s.lock);
        scale = s.timeLimitScale;
    }
    // With a scale of 0.01, 30000 ms becomes 300, while 10 ms would round to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(milliseconds * scale)));
}
} // namespace kdjuce
