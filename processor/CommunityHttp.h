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
    int maxRedirects = 0;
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
        aborted    // shouldAbort said so
    };

    Outcome outcome = Outcome::noStream;
    int status = 0;
    juce::MemoryBlock body;

    bool isComplete() const { return outcome == Outcome::complete; }
    bool hasSuccessStatus() const { return status >= 200 && status <= 299; }
    juce::String bodyText() const { return textFromOutsideUtf8 (body.getData(), body.getSize()); }
};

HttpReply exchangeHttp (const HttpRequest& request);
} // namespace zal
