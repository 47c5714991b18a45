// Loaded into the standalone program with LD_PRELOAD by the tests of what
// still works while its message loop hangs (the quit signals): SIGUSR2 sent
// to the main thread (tgkill with the process id) holds that thread for good,
// wherever it is. The program itself carries no such hook.
#include <csignal>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
void holdMainThread (int)
{
    if (::syscall (SYS_gettid) != ::getpid())
        return;
    const char text[] = "test: the main thread is held\n";
    const auto written = ::write (STDERR_FILENO, text, sizeof (text) - 1);
    (void) written;
    for (;;)
        ::pause(); // a quit signal's handler still runs in between
}

[[gnu::constructor]] void installHold()
{
    struct sigaction action {};
    action.sa_handler = holdMainThread;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGUSR2, &action, nullptr);
}
} // namespace
