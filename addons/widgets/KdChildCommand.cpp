#include "addons/widgets/KdChildCommand.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kdjuce
{

void KdCommandStopper::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopped = true;

        // The group's leader is not reaped while runningGroup is set, so the
        // id cannot belong to anybody else yet.
        if (runningGroup > 0)
            ::kill (-runningGroup, SIGTERM);
    }
    wake.signal();
}

bool KdCommandStopper::isStopped() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return stopped;
}

bool KdCommandStopper::pause (int ms)
{
    if (ms > 0)
        wake.wait ((double) ms);

    return ! isStopped();
}

juce::String KdChildCommand::findExecutable (const juce::String& name)
{
    auto isExecutable = [] (const juce::String& path)
    {
        juce::File f (path);
        return f.existsAsFile() && ::access (path.toRawUTF8(), X_OK) == 0;
    };

    if (name.isEmpty())
        return {};

    if (name.containsChar ('/'))
        return isExecutable (name) ? name : juce::String();

    const auto* pathVariable = std::getenv ("PATH");
    const auto dirs = juce::StringArray::fromTokens (pathVariable != nullptr ? pathVariable : "", ":", "");

    for (auto dir : dirs)
    {
        if (dir.isEmpty())
            dir = ".";

        const auto candidate = dir + "/" + name;

        if (isExecutable (candidate))
            return candidate;
    }

    return {};
}

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

struct FileDescriptor
{
    int fd = -1;
    FileDescriptor() = default;
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }
};

// Both ends close on exec; the spawn's dup2 clears that on the child's copy.
bool openPipe (FileDescriptor& readEnd, FileDescriptor& writeEnd)
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return true;
}

// Writes what fits without blocking: the inputs here are a line or two. A
// child that has already gone must not end this process with SIGPIPE.
void writeInput (FileDescriptor& fd, const juce::String& input)
{
    sigset_t pipeSignal, previous;
    sigemptyset (&pipeSignal);
    sigaddset (&pipeSignal, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);

    ::fcntl (fd.fd, F_SETFL, O_NONBLOCK);
    const char* data = input.toRawUTF8();
    size_t left = input.getNumBytesAsUTF8();

    while (left > 0)
    {
        const auto written = ::write (fd.fd, data, left);
        if (written <= 0)
        {
            if (written < 0 && errno == EINTR)
                continue;
            break;
        }
        data += written;
        left -= (size_t) written;
    }

    fd.close();

    const timespec noWait {};
    while (sigtimedwait (&pipeSignal, nullptr, &noWait) > 0)
    {
    }
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}

// Reads what is there without blocking; closes the descriptor at its end.
void readAvailable (FileDescriptor& fd, std::string& into)
{
    constexpr size_t limit = 1 << 20;
    char buffer[4096];

    while (fd.fd >= 0)
    {
        const auto n = ::read (fd.fd, buffer, sizeof (buffer));
        if (n > 0)
        {
            if (into.size() < limit)
                into.append (buffer, (size_t) n);
        }
        else if (n == 0)
            fd.close();
        else if (errno != EINTR)
            break;
    }
}

// True once the child has ended. It stays a zombie (not reaped), so its id
// and its process group's id cannot be taken by another process meanwhile.
bool hasEnded (pid_t pid)
{
    siginfo_t info {};
    return ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Spawns `path` with `arguments` as the leader of a new process group, with
// default signal handling and nothing blocked, whatever this process set up.
pid_t spawn (const juce::String& path, const juce::StringArray& arguments, int standardInput, int standardOutput,
             int standardError)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);

    auto wire = [&actions] (int fd, int target, int openFlags)
    {
        if (fd >= 0)
            posix_spawn_file_actions_adddup2 (&actions, fd, target);
        else
            posix_spawn_file_actions_addopen (&actions, target, "/dev/null", openFlags, 0);
    };
    wire (standardInput, STDIN_FILENO, O_RDONLY);
    wire (standardOutput, STDOUT_FILENO, O_WRONLY);
    wire (standardError, STDERR_FILENO, O_WRONLY);

    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);

    std::vector<std::string> storage;
    for (const auto& a : arguments)
        storage.emplace_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    const int error = posix_spawn (&pid, path.toRawUTF8(), &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : 0;
}
} // namespace

KdCommandResult KdChildCommand::run (const juce::StringArray& arguments, int timeoutMs, Capture capture,
                                     KdCommandStopper* stopper, const juce::String& input)
{
    KdCommandResult result;

    // Look the program up first, so a missing one is told apart from one
    // that started and failed.
    const auto path = arguments.isEmpty() ? juce::String() : findExecutable (arguments[0]);
    if (path.isEmpty())
        return result;

    FileDescriptor inputRead, inputWrite, outputRead, outputWrite;
    if (input.isNotEmpty() && ! openPipe (inputRead, inputWrite))
        return result;
    if (capture != Capture::nothing && ! openPipe (outputRead, outputWrite))
        return result;

    const int childError = capture == Capture::bothStreams ? outputWrite.fd : -1;

    std::unique_lock<std::mutex> guard;
    if (stopper != nullptr)
    {
        guard = std::unique_lock<std::mutex> (stopper->lock);
        if (stopper->stopped)
        {
            result.stopped = true;
            return result;
        }
    }

    const pid_t pid = spawn (path, arguments, inputRead.fd, outputWrite.fd, childError);
    if (pid <= 0)
        return result;

    if (stopper != nullptr)
    {
        stopper->runningGroup = (int) pid;
        guard.unlock();
    }

    result.started = true;
    inputRead.close();
    outputWrite.close();

    if (inputWrite.fd >= 0)
        writeInput (inputWrite, input);

    if (outputRead.fd >= 0)
        ::fcntl (outputRead.fd, F_SETFL, O_NONBLOCK);

    auto isStopped = [stopper]
    {
        if (stopper == nullptr)
            return false;
        const std::lock_guard<std::mutex> g (stopper->lock);
        return stopper->stopped;
    };

    std::string output;
    const double deadline = nowMs() + timeoutMs;
    double endingSince = 0.0;   // when SIGTERM went out; 0 while the command may run
    bool killed = false;

    while (! hasEnded (pid))
    {
        const double now = nowMs();

        if (endingSince == 0.0)
        {
            if (isStopped())
                result.stopped = true;      // the stopper has sent SIGTERM
            else if (now >= deadline)
            {
                result.timedOut = true;
                ::kill (-pid, SIGTERM);
            }

            if (result.stopped || result.timedOut)
                endingSince = now;
        }
        else if (! killed && now >= endingSince + terminateGraceMs)
        {
            ::kill (-pid, SIGKILL);
            killed = true;
        }
        else if (killed && now >= endingSince + terminateGraceMs + reapLimitMs)
        {
            break;  // the kill could not reach it: never hang on it
        }

        if (outputRead.fd >= 0)
        {
            pollfd p { outputRead.fd, POLLIN, 0 };
            ::poll (&p, 1, pollIntervalMs);
            readAvailable (outputRead, output);
        }
        else
        {
            juce::Thread::sleep (pollIntervalMs);
        }
    }

    const bool ended = hasEnded (pid);

    // A command that was ended takes whatever it left behind in its group
    // along; the unreaped leader still holds the group's id.
    if (ended && (result.stopped || result.timedOut))
        ::kill (-pid, SIGKILL);

    int status = 0;
    {
        std::unique_lock<std::mutex> g;
        if (stopper != nullptr)
            g = std::unique_lock<std::mutex> (stopper->lock);

        if (ended)
            ::waitpid (pid, &status, 0);

        if (stopper != nullptr)
        {
            stopper->runningGroup = 0;
            result.stopped = result.stopped || stopper->stopped;
        }
    }

    // What the group still holds gets a moment to go, so nothing of an ended
    // command outlives this call (its id stays reserved while the group lives).
    if (ended && (result.stopped || result.timedOut))
    {
        const double limit = nowMs() + reapLimitMs;
        while (::kill (-pid, 0) == 0 && nowMs() < limit)
            juce::Thread::sleep (1);
    }

    if (result.stopped)
        result.timedOut = false;

    if (result.timedOut || result.stopped || ! ended)
    {
        result.timedOut = result.timedOut || ! result.stopped;
        return result;
    }

    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

    if (outputRead.fd >= 0)
        readAvailable (outputRead, output);

    result.output = juce::String::fromUTF8 (output.data(), (int) output.size()).trim();
    return result;
}

} // namespace kdjuce
