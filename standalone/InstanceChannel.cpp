/*
 * Passes a later launch's command line to the running instance over a Unix domain socket and
 * brings back the answer. On the listening side a thread accepts one connection at a time, reads
 * it to its end, posts the text to the message thread and waits for the result. The reply is OK,
 * or ERR with a reason, which the sending side turns back into an Outcome. No length is sent: the
 * end of the stream marks the end of a message. Both sides read and write through the same
 * helpers, which work towards a deadline on JUCE's millisecond counter.
 */
#include "standalone/InstanceChannel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr int replyTimeoutMs = 10000;
constexpr int readTimeoutMs = 2000;

bool makeAddress (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    // One byte has to stay zero as the terminator: with Linux's 108-byte sun_path, the longest
    // path that passes is 107 bytes.
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size());
    return true;
}

// Waits for the socket to become readable or writable; false on time-out.
bool waitFor (int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    for (;;)
    {
        const auto r = ::poll (&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        // A hang-up or socket error also counts as ready; the send or recv that follows reports
        // it.
        return r > 0;
    }
}

bool writeAll (int fd, const char* data, size_t size, juce::uint32 deadline)
{
    while (size > 0)
    {
        // Unsigned subtraction read as signed stays right when the counter wraps: a deadline of 5
        // with the counter at 0xfffffffb leaves 10 ms.
        const auto left = (int) (deadline - juce::Time::getMillisecondCounter());
        if (left <= 0 || ! waitFor (fd, POLLOUT, left))
            return false;
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which ends the
        // process by default. A send may also take only part of the data, hence the loop.
        const auto n = ::send (fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}

// Reads until the other side has finished writing; false on time-out, error
// or more than maxBytes.
bool readAll (int fd, juce::MemoryBlock& into, size_t maxBytes, juce::uint32 deadline)
{
    char buffer[4096];
    for (;;)
    {
        const auto left = (int) (deadline - juce::Time::getMillisecondCounter());
        if (left <= 0 || ! waitFor (fd, POLLIN, left))
            return false;
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return false;
        // The peer has shut down its writing side, so the message is complete. An empty message is
        // valid too.
        if (n == 0)
            return true;
        // Checked before appending, so the block never grows past maxBytes; a message of exactly
        // maxBytes still passes.
        if (into.getSize() + (size_t) n > maxBytes)
            return false;
        into.append (buffer, (size_t) n);
    }
}

juce::String errnoText()
{
    return juce::String (std::strerror (errno));
}
} // namespace

// One command line waiting for the message thread's answer.
struct InstanceChannel::Request
{
    juce::String commandLine;
    juce::String answer;
    juce::WaitableEvent done;
};

InstanceChannel::InstanceChannel (juce::File file) : juce::Thread ("ZAL3 instance channel"), socketFile (std::move (file))
{
}

InstanceChannel::~InstanceChannel()
{
    // Answers still queued for the message thread find no handler and are dropped.
    handler.reset();
    // The thread has to end before the socket is closed, since run() polls that descriptor. A read
    // in progress can hold it for up to readTimeoutMs without a look at the exit flag.
    stopThread (4000);
    if (listenSocket >= 0)
    {
        ::close (listenSocket);
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }
}

// To be called once per object. Each early return uses the comma operator to set whyNot and then
// return false.
bool InstanceChannel::listen (Handler newHandler, juce::String& whyNot)
{
    jassert (listenSocket < 0);
    sockaddr_un address;
    if (! makeAddress (socketFile, address))
        return whyNot = "the socket path is too long: " + socketFile.getFullPathName(), false;

    // The folder is the user's own: nobody else may reach the socket.
    const auto folder = socketFile.getParentDirectory();
    if (! folder.createDirectory())
        return whyNot = "cannot create " + folder.getFullPathName(), false;
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return whyNot = "socket: " + errnoText(), false;

    // Only one instance gets this far (JUCE's instance lock): a socket file
    // that is still there belongs to a run that ended without removing it.
    ::unlink (address.sun_path);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 4) != 0)
    {
        whyNot = "cannot listen on " + socketFile.getFullPathName() + ": " + errnoText();
        ::close (fd);
        return false;
    }

    // Set only after bind and listen have worked: the destructor takes -1 to mean there is no
    // socket to close and no file to remove.
    listenSocket = fd;
    handler = std::make_shared<Handler> (std::move (newHandler));
    handlerForThread = handler;
    startThread();
    return true;
}

void InstanceChannel::run()
{
    while (! threadShouldExit())
    {
        // The short time-out brings the loop back to the exit flag about ten times a second while
        // no one connects.
        if (! waitFor (listenSocket, POLLIN, 100))
            continue;
        const int connection = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        serve (connection);
        ::close (connection);
    }
}

// Every return without a reply lets run() close the connection, which the sender sees as not
// delivered.
void InstanceChannel::serve (int connection)
{
    juce::MemoryBlock received;
    if (! readAll (connection, received, maxCommandLineBytes, juce::Time::getMillisecondCounter() + readTimeoutMs))
        return;

    // Shared with the posted callback, which may run after this method has timed out and returned.
    auto request = std::make_shared<Request>();
    request->commandLine = juce::String::fromUTF8 (static_cast<const char*> (received.getData()),
                                                   (int) received.getSize());

    std::weak_ptr<Handler> weakHandler = handlerForThread;
    juce::MessageManager::callAsync (
        [request, weakHandler]
        {
            if (auto h = weakHandler.lock())
                request->answer = (*h) (request->commandLine);
            else
                request->answer = "the running program is closing";
            // Signalled after the answer is written, and serve() reads the answer only after the
            // wait succeeds, so the string needs no lock.
            request->done.signal();
        });

    // Waits in short steps so that closing the program is never held up.
    for (int waited = 0; waited < replyTimeoutMs && ! threadShouldExit(); waited += 100)
    {
        if (request->done.wait (100))
        {
            // An answer of "no such file" travels as "ERR no such file", and send() strips the
            // first four characters again.
            const auto reply = request->answer.isEmpty() ? juce::String ("OK") : "ERR " + request->answer;
            writeAll (connection, reply.toRawUTF8(), reply.getNumBytesAsUTF8(),
                      juce::Time::getMillisecondCounter() + readTimeoutMs);
            return;
        }
    }
}

InstanceChannel::Outcome InstanceChannel::send (const juce::File& socketFile, const juce::String& commandLine,
                                                int timeoutMs)
{
    sockaddr_un address;
    const auto utf8 = commandLine.toStdString();
    if (! makeAddress (socketFile, address) || utf8.size() > maxCommandLineBytes)
        return {};

    // Later waits extend this same deadline: with a timeoutMs of 3000, connecting is retried for
    // about 3 seconds and the reply is awaited until 15 seconds after the start.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return {};
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        {
            // Stays undelivered unless a reply arrives. The shutdown after writing is essential:
            // the listener reads until end of stream and would otherwise time out, while this side
            // can still receive.
            Outcome outcome;
            if (writeAll (fd, utf8.data(), utf8.size(), deadline + replyTimeoutMs))
            {
                ::shutdown (fd, SHUT_WR);
                juce::MemoryBlock reply;
                // The running instance answers once its message thread has loaded the file.
                if (readAll (fd, reply, 4096, deadline + replyTimeoutMs + readTimeoutMs) && reply.getSize() >= 2)
                {
                    const auto text = reply.toString();
                    outcome.delivered = true;
                    outcome.answer = text == "OK" ? juce::String() : text.fromFirstOccurrenceOf ("ERR ", false, false);
                }
            }
            ::close (fd);
            return outcome;
        }
        ::close (fd);
        // Tested after the attempt, so a timeoutMs of zero still tries to connect once. Each retry
        // starts with a new socket.
        if ((int) (deadline - juce::Time::getMillisecondCounter()) <= 0)
            return {};
        juce::Thread::sleep (50);
    }
}
