/*
 * Decides which service addresses may be used and stores them in one form. fromEnvironment()
 * starts from the defaults and hands what the environment holds to set(), which tests each address
 * with isUsableAddress() and keeps the old one where the test fails. The base is stored without a
 * trailing slash and the download base with one, so paths can be appended directly.
 */
#include "processor/CommunityAddresses.h"

namespace zal
{
namespace
{
juce::String hostOf (const juce::String& address)
{
    // Without "://" this is empty, and an empty host makes isUsableAddress() refuse the address.
    auto rest = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    rest = rest.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    if (rest.contains ("@"))
        return {}; // user information in an address is refused outright
    // An IPv6 literal has colons of its own, so it is cut at its bracket and not at the port:
    // "[::1]:8080" gives "[::1]".
    if (rest.startsWith ("["))
        return rest.upToFirstOccurrenceOf ("]", true, false);
    return rest.upToFirstOccurrenceOf (":", false, false);
}

bool isLoopbackHost (const juce::String& host)
{
    if (host.equalsIgnoreCase ("localhost") || host == "[::1]")
        return true;
    juce::StringArray parts;
    parts.addTokens (host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    // Digits are required so that a host name such as "127.0.0.x" does not count as loopback.
    for (auto& part : parts)
        if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.length() > 3 || part.getIntValue() > 255)
            return false;
    return true;
}

juce::String environment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value).trim() : juce::String();
}
} // namespace

bool CommunityAddresses::isUsableAddress (const juce::String& address)
{
    if (address.isEmpty() || address.containsAnyOf (" \t\r\n"))
        return false;
    const auto host = hostOf (address);
    if (host.isEmpty())
        return false;
    if (address.startsWithIgnoreCase ("https://"))
        return true;
    return address.startsWithIgnoreCase ("http://") && isLoopbackHost (host);
}

bool CommunityAddresses::set (const juce::String& newBase, const juce::String& newDownloadBase)
{
    bool ok = true;
    if (isUsableAddress (newBase))
    {
        auto trimmed = newBase;
        while (trimmed.endsWithChar ('/'))
            trimmed = trimmed.dropLastCharacters (1);
        base = trimmed;
    }
    else
        ok = false;

    if (isUsableAddress (newDownloadBase))
        downloadBase = newDownloadBase.endsWithChar ('/') ? newDownloadBase : newDownloadBase + "/";
    else
        ok = false;
    return ok;
}

CommunityAddresses CommunityAddresses::fromEnvironment()
{
    CommunityAddresses addresses;
    const auto base = environment (baseVariable);
    auto download = environment (downloadBaseVariable);
    if (base.isEmpty() && download.isEmpty())
        return addresses;

    const auto newBase = base.isNotEmpty() ? base : addresses.base;
    // A base ending in "/api" or "/api/" gives a download base ending in "/api/files/".
    if (download.isEmpty())
        download = (newBase.endsWithChar ('/') ? newBase.dropLastCharacters (1) : newBase) + "/files/";
    if (! addresses.set (newBase, download))
        juce::Logger::writeToLog ("Community service address ignored: only https, or http to this machine, is allowed.");
    return addresses;
}
} // namespace zal
