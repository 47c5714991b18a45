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
    std::thread thread;
};
} // namespace

HttpReply exchangeHttp (const HttpRequest& request)
{
    HttpReply reply;
    auto url = juce::URL (request.address);
    if (request.hasBody)
        url = url.withPOSTData (request.body);

    juce::WebInputStream stream (url, request.hasBody);
    stream.withExtraHeaders (request.headers)
        .withConnectionTimeout (juce::jmax (1, juce::jmin (request.connectTimeoutMs, request.deadlineMs)))
        .withNumRedirectsToFollow (request.maxRedirects)
        .withCustomRequestCommand (request.method);

    Watchdog watchdog (stream, request.deadlineMs, request.shouldAbort);
    const auto outcomeIfCut = [&watchdog] (HttpReply::Outcome otherwise)
    {
        if (watchdog.wasAborted())
            return HttpReply::Outcome::aborted;
        return watchdog.hasExpired() ? HttpReply::Outcome::timedOut : otherwise;
    };

    if (! stream.connect (nullptr) || stream.isError())
    {
        reply.outcome = outcomeIfCut (HttpReply::Outcome::noStream);
        return reply;
    }

    reply.status = stream.getStatusCode();
    const auto announced = stream.getTotalLength();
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
        if (reply.body.getSize() + static_cast<size_t> (got) > request.maxReplyBytes)
        {
            reply.body.reset();
            reply.outcome = HttpReply::Outcome::tooLarge;
            return reply;
        }
        reply.body.append (buffer, static_cast<size_t> (got));
    }

    reply.outcome = outcomeIfCut (stream.isError() ? HttpReply::Outcome::noStream : HttpReply::Outcome::complete);
    if (! reply.isComplete())
        reply.body.reset();
    return reply;
}
} // namespace zal
