// A window manager (openbox) on the private X display that DISPLAY names, as
// on a player's desktop: window sizes and stacking then go through it.
#pragma once

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zaltest
{
// Starts openbox and waits until it manages the screen (owns WM_S0); returns
// its process, or -1 when it did not come up. It dies with this process.
inline pid_t startWindowManager()
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
        execlp ("openbox", "openbox", "--sm-disable", static_cast<char*> (nullptr));
        _exit (127);
    }
    auto* display = XOpenDisplay (nullptr);
    if (pid < 0 || display == nullptr)
        return -1;
    const auto selection = XInternAtom (display, "WM_S0", False);
    for (int wait = 0; wait < 1000 && XGetSelectionOwner (display, selection) == None; ++wait)
        usleep (10000);
    const bool managed = XGetSelectionOwner (display, selection) != None;
    XCloseDisplay (display);
    if (! managed)
        std::fprintf (stderr, "the window manager did not start\n");
    return managed ? pid : -1;
}

inline void stopWindowManager (pid_t pid)
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    waitpid (pid, nullptr, 0);
}
} // namespace zaltest
