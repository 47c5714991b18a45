#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>

namespace kdjuce::cloud
{
// One HTTP request as the providers send it, and what came back.
struct HttpRequest
{
    juce::String url;          // complete, query included; juce::URL re-encodes the query
    juce::String method = "GET";
    juce::StringPairArray headers { false }; // case-insensitive keys, sent in order
    juce::MemoryBlock body;    // sent only with POST, PUT and PATCH
    // The whole request, redirects and the last byte of the answer included,
    // ends within this time (scaled by KdCloudConfig::scaledTimeLimit).
    int timeoutMs = 30000;
    // An earlier end set by the caller for a run of requests (a paged listing).
    std::optional<std::chrono::steady_clock::time_point> notAfter;
    bool sendMethod = true;    // false: a plain GET without a request command
};

struct HttpResponse
{
    bool connected = false;    // a whole answer arrived
    int status = 0;            // the HTTP status, 0 without a response
    juce::MemoryBlock body;
    enum class Failure
    {
        none,
        refusedAddress,
        exception,
        unknownException,
        noStream,
        timedOut,          // the request's time limit passed before the answer was whole
        interrupted,       // the connection broke off within the answer
        refusedRedirect,   // a redirect to an address the library does not send to
        tooManyRedirects
    };
    Failure failure = Failure::none;
    juce::String error;        // why no answer: "Network error: " + what(), "Unknown network error.",
                               // "Network error: Stream creation failed.", "Refused address",
                               // or the texts of the failures below noStream (see timedOutText etc.)

    bool isSuccess() const { return connected && status >= 200 && status <= 299; }
    juce::String text() const { return body.toString(); }
    // Callers keep their own text for a connection that failed; the failures
    // that have a reason of their own (time-out, redirect, broken answer) carry it.
    bool hasOwnReason() const
    {
        return failure == Failure::timedOut || failure == Failure::interrupted || failure == Failure::refusedRedirect
               || failure == Failure::tooManyRedirects;
    }
    juce::String failureText(const juce::String& connectionFailureText) const
    {
        return hasOwnReason() ? error : connectionFailureText;
    }
};

inline const char* timedOutText() { return "Request timed out."; }
inline const char* interruptedText() { return "Network error: The connection broke off before the whole answer arrived."; }
inline const char* tooManyRedirectsText() { return "Too many redirects."; }
constexpr int maximumRedirects = 5;

// Where a redirect from the address `from` with that Location leads: the
// absolute address, or, when the library does not send there, why not
// (plain http only to the loopback interface, never from https to http).
struct RedirectTarget
{
    juce::String address;
    juce::String refusal; // empty when the redirect may be followed
};
RedirectTarget redirectTarget(const juce::String& from, const juce::String& location);

// Blocking: call it on a job's thread. Addresses that are not https, or plain
// http off the loopback interface, are refused without sending anything; so is
// every redirect there, every redirect from https to http, and every redirect
// that would carry the request's body to another origin (a 307/308 within the
// origin keeps method and body; headers with credentials never leave it). At
// most maximumRedirects redirects are followed.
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
