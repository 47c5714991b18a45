/*
 * Carries out a blocking HTTP exchange with bounds on time, reply size and redirects.
 * exchangeHttp() makes one exchangeOnce() call per hop and follows redirects itself, so that each
 * target passes isAllowedRedirectTarget() before a connection is made. During a hop a Watchdog
 * thread cancels the stream at the deadline or on abort, and its flags then tell exchangeOnce()
 * why a connect or read ended. A reply that was cut short, too large or refused comes back with
 * its outcome and no body.
 */
#include "processor/CommunityHttp.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zal
{
namespace
{
// Cancels the stream from a second thread when the deadline passes or the
// abort test fires: a blocked connect or read only returns when cancelled.
class Watchdog
{
public:
    Watchdog (juce::WebInputStream& streamToCancel, int deadlineMs, std::function<bool()> abortTest)
        : stream (streamToCancel),
          deadline (std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs)),
          shouldAbort (std::move (abortTest)),
          thread ([this] { run(); })
    {
    }

    ~Watchdog()
    {
        {
            // Set under the mutex, so run() either sees it before it waits or is already waiting
            // and gets the notification; the join is then short.
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

    bool hasExpired() const { return expired.load(); }
    bool wasAborted() const { return aborted.load(); }

private:
    void run()
    {
        // The mutex is given up only during the wait below. The abort test therefore runs with it
        // held and has to return quickly, or the destructor is kept waiting.
        std::unique_lock<std::mutex> lock (mutex);
        while (! done)
        {
            if (std::chrono::steady_clock::now() >= deadline)
                expired = true;
            else if (shouldAbort && shouldAbort())
                aborted = true;

            // Repeated while the request runs: a cancel that lands before
            // the connection exists is harmless, the next one catches it.
            if (expired || aborted)
                stream.cancel();
            wake.wait_for (lock, std::chrono::milliseconds (10));
        }
    }

    juce::WebInputStream& stream;
    const std::chrono::steady_clock::time_point deadline;
    const std::function<bool()> shouldAbort;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> expired { false }, aborted { false };
    // Declared last so that it starts last: run() uses the other members at once.
    std::thread thread;
};
} // namespace

juce::String resolveRedirect (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();
    if (target.contains ("://"))
        return target;
    const auto scheme = from.upToFirstOccurrenceOf ("://", false, false);
    if (target.startsWith ("//"))
        return scheme + ":" + target;
    const auto afterScheme = from.fromFirstOccurrenceOf ("://", false, false);
    const auto origin = scheme + "://" + afterScheme.upToFirstOccurrenceOf ("/", false, false);
    if (target.startsWith ("/"))
        return origin + target;
    // A relative target replaces the last part of the path: from "/files/x/p.xml?v=1" the target
    // "q.xml" leads to "/files/x/q.xml". The query goes first, since it may hold slashes too.
    const auto path = afterScheme.fromFirstOccurrenceOf ("/", true, false).upToFirstOccurrenceOf ("?", false, false);
    return origin + path.upToLastOccurrenceOf ("/", true, false) + target;
}

bool isAllowedRedirectTarget (const juce::String& address)
{
    // Some URL parsers read a backslash as a slash, so the host tested here could differ from the
    // one contacted.
    if (! address.contains ("://") || address.containsAnyOf (" \t\r\n\\"))
        return false;
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const int end = rest.indexOfAnyOf ("/?#");
    const auto authority = (end < 0 ? rest : rest.substring (0, end)).toLowerCase();
    // With user information the cut at the colon below would find the wrong host:
    // "localhost:1@other" would pass as localhost.
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;
    if (scheme == "https")
        return true;
    if (scheme != "http")
        return false;

    juce::String host = authority;
    if (host.startsWithChar ('['))
        host = host.upToFirstOccurrenceOf ("]", true, false);
    else
        host = host.upToFirstOccurrenceOf (":", false, false);
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

namespace
{
HttpReply exchangeOnce (const HttpRequest& request)
{
    HttpReply reply;
    auto url = juce::URL (request.address);
    if (request.hasBody)
        url = url.withPOSTData (request.body);

    juce::WebInputStream stream (url, request.hasBody);
    // The connect time-out is capped by the time left for this hop, and is at least 1 because JUCE
    // takes 0 as the system's default and a negative value as no limit.
    stream.withExtraHeaders (request.headers)
        .withConnectionTimeout (juce::jmax (1, juce::jmin (request.connectTimeoutMs, request.deadlineMs)))
        .withNumRedirectsToFollow (0) // curl would follow to any scheme and host
        .withCustomRequestCommand (request.method);

    // Made after the stream and so destroyed before it: the thread is joined while the stream it
    // may cancel still exists.
    Watchdog watchdog (stream, request.deadlineMs, request.shouldAbort);
    const auto outcomeIfCut = [&watchdog] (HttpReply::Outcome otherwise)
    {
        // Abort is asked first because the deadline can still pass after an abort, which leaves
        // both flags set.
        if (watchdog.wasAborted())
            return HttpReply::Outcome::aborted;
        return watchdog.hasExpired() ? HttpReply::Outcome::timedOut : otherwise;
    };

    const auto connectStartMs = juce::Time::getMillisecondCounter();
    if (! stream.connect (nullptr) || stream.isError())
    {
        // curl gives up on a server that accepted the connection but never
        // answers once its time-out passes: that is no answer in time, not
        // a failure to connect.
        const auto waitedMs = (int) (juce::Time::getMillisecondCounter() - connectStartMs);
        const auto timeoutMs = juce::jmax (1, juce::jmin (request.connectTimeoutMs, request.deadlineMs));
        // With a time-out of 5000 ms, a failure after 4950 ms or more counts as timed out, and a
        // connection refused after 20 ms as no stream.
        reply.outcome = outcomeIfCut (waitedMs >= timeoutMs - 50 ? HttpReply::Outcome::timedOut : HttpReply::Outcome::noStream);
        return reply;
    }

    reply.status = stream.getStatusCode();
    if (reply.status >= 300 && reply.status <= 399)
        reply.location = stream.getResponseHeaders()["Location"];
    const auto announced = stream.getTotalLength();
    // Refuses an announced size before reading anything. The length is not positive when the
    // server names none, so the loop below counts as well.
    if (announced > 0 && static_cast<juce::uint64> (announced) > request.maxReplyBytes)
    {
        reply.outcome = HttpReply::Outcome::tooLarge;
        return reply;
    }

    char buffer[16384];
    for (;;)
    {
        const auto got = stream.read (buffer, static_cast<int> (sizeof (buffer)));
        if (got <= 0)
            break;
        // Tested before appending, so the body never grows past the limit: with 65536 bytes
        // allowed, four full reads of 16384 fit and one byte more is too large.
        if (reply.body.getSize() + static_cast<size_t> (got) > request.maxReplyBytes)
        {
            reply.body.reset();
            reply.outcome = HttpReply::Outcome::tooLarge;
            return reply;
        }
        reply.body.append (buffer, static_cast<size_t> (got));
    }

    // A cancelled read ends the loop just as the end of the reply does, so the watchdog decides
    // whether the body is whole.
    reply.outcome = outcomeIfCut (stream.isError() ? HttpReply::Outcome::noStream : HttpReply::Outcome::complete);
    if (! reply.isComplete())
        reply.body.reset();
    return reply;
}
} // namespace

HttpReply exchangeHttp (const HttpRequest& request)
{
    const auto startMs = juce::Time::getMillisecondCounter();
    auto hop = request;
    for (int redirects = 0;; ++redirects)
    {
        auto reply = exchangeOnce (hop);
        // With maxRedirects at 0 a 3xx reply is returned as it came, complete but without a
        // success status. With 3, three redirects are followed and a fourth is returned.
        if (! reply.isComplete() || reply.status < 300 || reply.status > 399 || reply.location.isEmpty()
            || redirects >= request.maxRedirects)
            return reply;

        const auto target = resolveRedirect (hop.address, reply.location);
        if (! isAllowedRedirectTarget (target))
        {
            reply.outcome = HttpReply::Outcome::redirectRefused;
            // The caller gets the full target, not the relative text the server may have sent, and
            // can show it in a message.
            reply.location = target;
            reply.body.reset();
            return reply;
        }
        // One deadline for the whole exchange, redirects included.
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - startMs);
        if (elapsed >= request.deadlineMs)
        {
            reply.outcome = HttpReply::Outcome::timedOut;
            reply.body.reset();
            return reply;
        }
        hop.address = target;
        // The next hop gets only what is left: after 4000 ms of a 10000 ms deadline, 6000 ms.
        hop.deadlineMs = request.deadlineMs - elapsed;
    }
}
} // namespace zal
