#include "standalone/TerminationSignal.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Written by the constructor before the handler is installed; read by the handler.
volatile std::sig_atomic_t signalPipe = -1;
struct sigaction previousAction {};

void onTerminate (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    if (const int fd = signalPipe; fd >= 0)
    {
        // A full pipe already holds a wake-up: a failed write loses nothing.
        const auto written = ::write (fd, &byte, 1);
        juce::ignoreUnused (written);
    }
    errno = savedErrno;
}
} // namespace

TerminationSignal::TerminationSignal (std::function<void()> callback) : onSignal (std::move (callback))
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];
    signalPipe = writeEnd;
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, &previousAction);
}

TerminationSignal::~TerminationSignal()
{
    if (readEnd < 0)
        return;
    sigaction (SIGTERM, &previousAction, nullptr);
    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void TerminationSignal::drain()
{
    char bytes[64];
    bool arrived = false;
    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        arrived = true;
    if (arrived && onSignal)
        onSignal();
}
