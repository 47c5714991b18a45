/*
 * Sends one blocking HTTP request and follows its redirects by hand. performRequest checks the
 * address, fixes a single deadline for the whole exchange and calls performOnce for each hop;
 * performOnce hands back either a final answer or a Location, which redirectTarget resolves and
 * accepts or refuses before anything is sent there. A Watchdog thread enforces the deadline on
 * each stream by cancelling it. Failures come back in HttpResponse as a kind and a text, while an
 * HTTP error status such as 404 counts as a whole answer with its body.
 */
#include "KdCloudHttp.h"

#include "KdCloudConfig.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace kdjuce::cloud
{
juce::String headerText(const juce::StringPairArray& headers)
{
    juce::String text;
    for (int i = 0; i < headers.size(); ++i)
        text << headers.getAllKeys()[i] << ": " << headers.getAllValues()[i] << "\r\n";
    return text;
}

juce::String escape(const juce::String& text) { return juce::URL::addEscapeChars(text, false, true); }

juce::String escapeParameter(const juce::String& text) { return juce::URL::addEscapeChars(text, true, true); }

juce::String pathSegment(const juce::String& text)
{
    // Only a segment that is exactly "." or ".." needs this, because escapeParameter leaves dots
    // alone: ".." becomes "%2E%2E", while "a..b" passes unchanged.
    if (text == "." || text == "..")
        return text.replace(".", "%2E");
    return escapeParameter(text);
}

namespace
{
using Clock = std::chrono::steady_clock;

// scheme (lower case) and authority of an absolute address; false without "://".
bool originOf(const juce::String& address, juce::String& scheme, juce::String& authority)
{
    const auto schemeEnd = address.indexOf("://");
    if (schemeEnd <= 0)
        return false;
    scheme = address.substring(0, schemeEnd).toLowerCase();
    const auto rest = address.substring(schemeEnd + 3);
    const auto end = rest.indexOfAnyOf("/?#");
    authority = end < 0 ? rest : rest.substring(0, end);
    return true;
}

juce::String hostOf(const juce::String& authority)
{
    // An IPv6 host contains colons itself, so it is cut after the bracket: "[::1]:8080" gives
    // "[::1]", and "localhost:8080" gives "localhost".
    if (authority.startsWithChar('['))
        return authority.upToFirstOccurrenceOf("]", true, false);
    return authority.upToFirstOccurrenceOf(":", false, false);
}

juce::String resolve(const juce::String& from, juce::String location)
{
    location = location.trim().upToFirstOccurrenceOf("#", false, false);
    // A colon marks a scheme only when it comes before any "/" or "?". "next?t=10:30" is therefore
    // relative although it contains a colon.
    const auto colon = location.indexOfChar(':');
    const auto firstSeparator = location.indexOfAnyOf("/?");
    if (colon > 0 && (firstSeparator < 0 || colon < firstSeparator))
        return location; // has a scheme of its own
    juce::String scheme, authority;
    originOf(from, scheme, authority);
    if (location.startsWith("//"))
        return scheme + ":" + location;
    const auto origin = scheme + "://" + authority;
    if (location.startsWithChar('/'))
        return origin + location;
    const auto afterOrigin = from.substring(origin.length()).upToFirstOccurrenceOf("?", false, false);
    const auto folder = afterOrigin.isEmpty() ? juce::String("/") : afterOrigin.upToLastOccurrenceOf("/", true, false);
    return origin + folder + location;
}

bool sameOrigin(const juce::String& a, const juce::String& b)
{
    juce::String schemeA, authorityA, schemeB, authorityB;
    return originOf(a, schemeA, authorityA) && originOf(b, schemeB, authorityB) && schemeA == schemeB
           && authorityA.equalsIgnoreCase(authorityB);
}

// Cancels the stream from a second thread once the deadline passes: a
// blocked connect or read returns only when its stream is cancelled.
class Watchdog
{
public:
    Watchdog(juce::WebInputStream& streamToCancel, Clock::time_point deadlineToKeep)
        : stream(streamToCancel), deadline(deadlineToKeep), thread([this] { run(); })
    {
    }

    ~Watchdog() { stop(); }

    // Ends the watch; true when the deadline passed first.
    bool stop()
    {
        {
            // The flag changes under the lock so that the wake-up cannot slip in between the
            // thread's check of it and its wait. A second call finds nothing to join and returns
            // the same answer; performOnce and the destructor may therefore both call this.
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        wake.notify_all();
        // Once joined, the thread can no longer touch the stream, which may then be destroyed.
        if (thread.joinable())
            thread.join();
        return expired.load();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard(lock);
        // wait_until returns the predicate's value, so spurious wake-ups go on waiting and false
        // means that the deadline passed with the watch still on.
        if (wake.wait_until(guard, deadline, [this] { return done; }))
            return;
        expired = true;
        stream.cancel(); // a connect not yet begun then fails at once
    }

    juce::WebInputStream& stream;
    const Clock::time_point deadline;
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> expired { false };
    // Declared last because the thread starts inside the constructor and uses the members above,
    // which must exist by then.
    std::thread thread;
};

HttpResponse failed(HttpResponse::Failure failure, const juce::String& text)
{
    HttpResponse response;
    response.failure = failure;
    response.error = text;
    return response;
}

bool carriesBody(const HttpRequest& request)
{
    // A body set on another method, or an empty one, counts as none: it is not sent and does not
    // stop a redirect to another origin.
    return (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") && request.body.getSize() > 0;
}

juce::String refusedBodyRedirectText(const juce::String& address)
{
    juce::String scheme, authority;
    originOf(address, scheme, authority);
    return "Refused a redirect that would send the request's content to another address (" + authority + ").";
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// One request without following redirects; a redirect's Location comes back in location.
HttpResponse performOnce(const HttpRequest& request, Clock::time_point deadline, juce::String& location)
{
    location = {};
    const auto timedOut = [] { return failed(HttpResponse::Failure::timedOut, timedOutText()); };
    // Time used by earlier hops is already gone from this remainder; when nothing is left, no
    // connection is opened.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return timedOut();

    juce::URL url(request.url);
    if (carriesBody(request))
        url = url.withPOSTData(request.body);

    // The watchdog below holds a reference to this stream, so the stream is declared first and
    // destroyed last. The false keeps the address's parameters out of the request body.
    juce::WebInputStream stream(url, false);
    stream.withExtraHeaders(headerText(request.headers))
        .withConnectionTimeout(static_cast<int>(juce::jmin<juce::int64>(left, request.timeoutMs)))
        .withNumRedirectsToFollow(0); // each redirect is checked here before anything goes there
    if (request.sendMethod && request.method.isNotEmpty())
        stream.withCustomRequestCommand(request.method);

    std::unique_ptr<Watchdog> watchdog;
    try
    {
        // Starting a thread can fail with std::system_error. The request is then given up before
        // connecting, since nothing would enforce the deadline.
        watchdog = std::make_unique<Watchdog>(stream, deadline);
    }
    catch (const std::system_error& e)
    {
        return failed(HttpResponse::Failure::exception, juce::String("Network error: ") + e.what());
    }

    // curl gives up by itself on a server that stays silent about as long as
    // the time limit: that too is no answer in time.
    const auto cutOrElse = [&](HttpResponse::Failure otherwise, const juce::String& text) {
        const bool expired = watchdog->stop();
        // Failures in the last 100 ms also count as time-outs. With 30000 ms allowed, a break
        // after 29950 ms reports timedOut, and one after 20000 ms reports the failure passed in.
        if (expired || Clock::now() >= deadline - std::chrono::milliseconds(100))
            return timedOut();
        return failed(otherwise, text);
    };

    bool opened = false;
    try
    {
        opened = stream.connect(nullptr) && ! stream.isError();
    }
    catch (const std::exception& e)
    {
        watchdog->stop();
        return failed(HttpResponse::Failure::exception, juce::String("Network error: ") + e.what());
    }
    catch (...)
    {
        watchdog->stop();
        return failed(HttpResponse::Failure::unknownException, "Unknown network error.");
    }
    if (! opened)
        return cutOrElse(HttpResponse::Failure::noStream, "Network error: Stream creation failed.");

    HttpResponse response;
    response.status = stream.getStatusCode();
    // A redirect status without a Location has nowhere to lead, so it falls through and is read as
    // a final answer with its body.
    if (isRedirect(response.status))
    {
        location = stream.getResponseHeaders()["Location"];
        if (location.isNotEmpty())
        {
            if (watchdog->stop())
                return timedOut();
            // Only the status is filled in here; performRequest needs it to choose the next method
            // and does not return this response.
            return response;
        }
    }

    // Read in pieces, not with readIntoMemoryBlock: that reserves whatever
    // Content-Length the server announces before a byte has arrived.
    juce::MemoryOutputStream body;
    char buffer[65536];
    for (;;)
    {
        // Zero or a negative count ends the loop, whether the answer is complete or the connection
        // broke; isError tells the two apart afterwards.
        const auto got = stream.read(buffer, static_cast<int>(sizeof(buffer)));
        if (got <= 0)
            break;
        body.write(buffer, static_cast<size_t>(got));
    }
    if (stream.isError())
        return cutOrElse(HttpResponse::Failure::interrupted, interruptedText());
    // A cancelled read can look like an ordinary end of data, so the watchdog is asked before the
    // body is declared whole.
    if (watchdog->stop())
        return timedOut();
    response.body = body.getMemoryBlock();
    response.connected = true;
    return response;
}
} // namespace

RedirectTarget redirectTarget(const juce::String& from, const juce::String& location)
{
    RedirectTarget target;
    target.address = resolve(from, location);
    juce::String fromScheme, fromAuthority, toScheme, toAuthority;
    originOf(from, fromScheme, fromAuthority);
    if (! originOf(target.address, toScheme, toAuthority) || ! KdCloudConfig::isAcceptableRequestAddress(target.address))
    {
        // An address without "://" leaves toScheme empty and gets the general text. An https page
        // redirecting to http on another host is caught here too, so the branch below is left with
        // http addresses that passed the check.
        if (toScheme == "http" && toAuthority.isNotEmpty() && ! KdCloudConfig::isLoopbackHost(hostOf(toAuthority)))
            target.refusal = "Refused a redirect to plain http on another computer (" + toAuthority + ").";
        else
            target.refusal = "Refused a redirect to an unusable address.";
    }
    else if (fromScheme == "https" && toScheme == "http")
    {
        target.refusal = "Refused a redirect from https to plain http (" + toAuthority + ").";
    }
    return target;
}

HttpResponse performRequest(const HttpRequest& request)
{
    if (! KdCloudConfig::isAcceptableRequestAddress(request.url))
        return failed(HttpResponse::Failure::refusedAddress, "Refused address");

    // One deadline covers every hop, so a chain of slow redirects cannot extend the time. The
    // caller's notAfter can only shorten it.
    auto deadline = Clock::now() + std::chrono::milliseconds(KdCloudConfig::scaledTimeLimit(request.timeoutMs));
    if (request.notAfter.has_value() && *request.notAfter < deadline)
        deadline = *request.notAfter;

    auto hop = request;
    for (int redirects = 0;; ++redirects)
    {
        juce::String location;
        auto response = performOnce(hop, deadline, location);
        if (location.isEmpty())
            return response;
        // With a maximum of 5, up to six requests go out: the first and five redirected ones. A
        // redirect in the sixth answer ends here.
        if (redirects >= maximumRedirects)
            return failed(HttpResponse::Failure::tooManyRedirects, tooManyRedirectsText());

        const auto target = redirectTarget(hop.url, location);
        if (target.refusal.isNotEmpty())
            return failed(HttpResponse::Failure::refusedRedirect, target.refusal);

        // As browsers and curl do: 303 always, and 301/302 after a POST, go on as a GET without the body.
        if (response.status == 303 || ((response.status == 301 || response.status == 302) && hop.method == "POST"))
        {
            // With 307 and 308, or 301 and 302 after a method other than POST, method and body
            // stay as they are.
            hop.method = "GET";
            hop.body.reset();
            hop.headers.remove("Content-Type");
        }
        // Credentials stay with the address they were given for: headers are
        // dropped, and a body (a refresh token, a client secret, the user's
        // file) is never sent on to another address.
        if (! sameOrigin(hop.url, target.address))
        {
            // This check comes after the switch to GET, so a POST answered with 303 may go to
            // another origin without its body, while a 307 with a body is refused.
            if (carriesBody(hop))
                return failed(HttpResponse::Failure::refusedRedirect, refusedBodyRedirectText(target.address));
            // The headers are removed from the working copy, so they stay gone even if a later hop
            // returns to the first origin.
            hop.headers.remove("Authorization");
            hop.headers.remove("Cookie");
        }
        // The next Location is resolved against this address, not against the one the caller gave.
        hop.url = target.address;
    }
}
} // namespace kdjuce::cloud
