#pragma once

#include "processor/OutsideText.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace zal
{
// One request to the community service or its download store, bounded in
// every way a hostile or broken server could stretch it: the connection
// time-out, an overall deadline (curl's own low-speed limit lets a trickling
// reply run on), a cap on the reply's size, and an abort test that a stopping
// thread can trip. Blocking; never call it on the audio thread.
struct HttpRequest
{
    juce::String address;
    juce::String method = "GET";
    juce::String headers;        // lines joined by CR LF
    juce::MemoryBlock body;
    bool hasBody = false;
    int connectTimeoutMs = 5000;
    int deadlineMs = 15000;
    size_t maxReplyBytes = 1024 * 1024;
    int maxRedirects = 0;        // followed here, and only to https or loopback http
    std::function<bool()> shouldAbort; // polled from another thread; may be empty
};

struct HttpReply
{
    enum class Outcome
    {
        complete,  // a reply arrived whole (of any status)
        noStream,  // no connection or no reply
        tooLarge,  // the reply passed maxReplyBytes
        timedOut,  // the deadline passed first
        aborted,   // shouldAbort said so
        redirectRefused // a redirect led to another scheme or to plain http off this machine
    };

    Outcome outcome = Outcome::noStream;
    int status = 0;
    juce::MemoryBlock body;
    juce::String location; // a redirect's target as the server gave it

    bool isComplete() const { return outcome == Outcome::complete; }
    bool hasSuccessStatus() const { return status >= 200 && status <= 299; }
    juce::String bodyText() const { return textFromOutsideUtf8 (body.getData(), body.getSize()); }
};

HttpReply exchangeHttp (const HttpRequest& request);

// The absolute address a redirect's Location leads to from the given address
// (a relative Location is resolved against it).
juce::String resolveRedirect (const juce::String& from, const juce::String& location);

// Whether a redirect may be followed to this absolute address: https to any
// host, plain http only to this machine (127.0.0.1, localhost, [::1]). Any
// other scheme, user information in the address or a malformed one is refused.
bool isAllowedRedirectTarget (const juce::String& address);
} // namespace zal
