#include "standalone/TerminationSignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGHUP };

// Set before the handler is installed; a handler may run on any thread.
std::atomic<int> signalPipe { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe without a lock");

// When the oldest signal the message loop has not taken up arrived
// (monotonic nanoseconds), 0 when none waits. The handler sets it, the
// message loop clears it.
std::atomic<long long> waitingSince { 0 };
static_assert (std::atomic<long long>::is_always_lock_free, "the signal handler keeps the time without a lock");

constexpr long long answerNanoseconds = TerminationSignal::answerSeconds * 1000000000LL;

long long monotonicNow()
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now); // async-signal-safe
    return juce::jmax (1LL, (long long) now.tv_sec * 1000000000LL + now.tv_nsec);
}

// Async-signal-safe: atomics, clock_gettime, write, sigaction and raise only.
void onQuitSignal (int signalNumber)
{
    const int savedErrno = errno;
    const auto now = monotonicNow();
    long long since = 0;
    if (waitingSince.compare_exchange_strong (since, now))
    {
        const char byte = 1;
        if (const int fd = signalPipe.load(); fd >= 0)
        {
            // A full pipe already holds a wake-up: a failed write loses nothing.
            const auto written = ::write (fd, &byte, 1);
            juce::ignoreUnused (written);
        }
    }
    else if (now - since >= answerNanoseconds)
    {
        // The message loop is blocked: end as the signal's default does. The
        // signal is held while its handler runs, so it lands on the return.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset (&fallback.sa_mask);
        sigaction (signalNumber, &fallback, nullptr);
        raise (signalNumber);
    }
    errno = savedErrno;
}

// The pipe lives as long as the process: a handler running on another thread
// while the listener goes may still write to it, so neither end is ever
// closed (a closed read end would turn that write into SIGPIPE, a closed
// write end could be a reused descriptor by then).
int pipeReadEnd()
{
    static const int readEnd = []
    {
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        signalPipe.store (fds[1]);
        return fds[0];
    }();
    return readEnd;
}

bool ignoredAtStart (int signalNumber)
{
    struct sigaction current {};
    return sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
} // namespace

TerminationSignal::TerminationSignal (std::function<void()> callback) : onSignal (std::move (callback))
{
    readEnd = pipeReadEnd();
    if (readEnd < 0)
        return;
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : quitSignals)
        if (! ignoredAtStart (signalNumber))
            sigaction (signalNumber, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (readEnd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
}

void TerminationSignal::drain()
{
    char bytes[64];
    bool arrived = false;
    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        arrived = true;
    // Taken up: a later signal waits its own time again.
    waitingSince.store (0);
    if (arrived && onSignal)
        onSignal();
}
