#pragma once

#include <juce_core/juce_core.h>

namespace kdjuce::cloud
{
// One HTTP request as the providers send it, and what came back.
struct HttpRequest
{
    juce::String url;          // complete, query included; juce::URL re-encodes the query
    juce::String method = "GET";
    juce::StringPairArray headers { false }; // case-insensitive keys, sent in order
    juce::MemoryBlock body;    // sent only with POST, PUT and PATCH
    int connectTimeoutMs = 30000;
    bool sendMethod = true;    // false: a plain GET without a request command
};

struct HttpResponse
{
    bool connected = false;    // a response stream was opened
    int status = 0;            // the HTTP status, 0 without a response
    juce::MemoryBlock body;
    enum class Failure { none, refusedAddress, exception, unknownException, noStream };
    Failure failure = Failure::none;
    juce::String error;        // why no stream: "Network error: " + what(), "Unknown network error.",
                               // "Network error: Stream creation failed." or "Refused address"

    bool isSuccess() const { return connected && status >= 200 && status <= 299; }
    juce::String text() const { return body.toString(); }
};

// Blocking: call it on a job's thread. Addresses that are not https, or plain
// http off the loopback interface, are refused without sending anything.
HttpResponse performRequest(const HttpRequest& request);

// A JSON object (juce::var counts an array as an object too).
inline bool isJsonObject(const juce::var& value) { return value.getDynamicObject() != nullptr; }

// "Name: value\r\n" for each header, in order.
juce::String headerText(const juce::StringPairArray& headers);

// juce::URL::addEscapeChars in its non-parameter mode: letters, digits and , $ _ - . * ! ' ( ) stay.
juce::String escape(const juce::String& text);
// The parameter mode: letters, digits and _ - . ~ ( ) stay.
juce::String escapeParameter(const juce::String& text);
// One path segment: "/", "?", "#" and "%" escaped, and "." or ".." written as %2E so no
// client or server takes them for dot segments.
juce::String pathSegment(const juce::String& text);
} // namespace kdjuce::cloud
