// Loaded into the standalone program with LD_PRELOAD by the tests of what
// still works while its message loop hangs (the quit signals): SIGUSR2 sent
// to the main thread (tgkill with the process id) holds that thread for good,
// wherever it is. With ZAL_TEST_HOLD_EXIT set (to milliseconds, a minute
// when empty), the process also waits at its very end, after main has
// returned, until a signal's handler has run or that time has passed: a quit
// signal then reaches what the program leaves installed for its last
// moments. The program itself carries no such hook.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
void say (const char* text)
{
    const auto written = ::write (STDERR_FILENO, text, std::strlen (text));
    (void) written;
}

void holdMainThread (int)
{
    if (::syscall (SYS_gettid) != ::getpid())
        return;
    say ("test: the main thread is held\n");
    for (;;)
        ::pause(); // a quit signal's handler still runs in between
}

long exitHoldMs = 60000;

// Registered before the program's own exit handlers and static destructors,
// so it runs after all of them.
void holdExit()
{
    say ("test: exit held\n");
    timespec left { exitHoldMs / 1000, exitHoldMs % 1000 * 1000000 };
    // Returns early (EINTR) once a signal's handler has run.
    if (::nanosleep (&left, &left) != 0 && errno == EINTR)
        say ("test: a signal was handled at exit\n");
}

[[gnu::constructor]] void installHold()
{
    struct sigaction action {};
    action.sa_handler = holdMainThread;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGUSR2, &action, nullptr);
    if (const char* hold = std::getenv ("ZAL_TEST_HOLD_EXIT"))
    {
        if (*hold != 0)
            exitHoldMs = std::strtol (hold, nullptr, 10);
        std::atexit (holdExit);
    }
}
} // namespace
