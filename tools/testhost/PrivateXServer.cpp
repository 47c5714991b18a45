/*
 * Forks an Xvfb child, learns its display number through a pipe and exports it as DISPLAY for this
 * process. The atoms and the optional window manager come after that, once there is a server to
 * talk to. Destruction stops the window manager first and then the server, which it waits for so
 * that no zombie stays behind.
 */
#include "tools/testhost/PrivateXServer.h"

#include "tests/support/WindowManager.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// JUCE looks these atoms up without creating them (a window manager has made
// them on a desktop); atoms outlive this connection because of -noreset.
void createWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XCloseDisplay (display);
}
} // namespace

PrivateXServer::PrivateXServer (bool windowManager)
{
    int fds[2];
    if (pipe (fds) != 0)
        return;

    pid = fork();
    if (pid == 0)
    {
        // The request survives the exec, so the kernel ends Xvfb when its parent dies without
        // running the destructor.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        close (fds[0]);
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
        const auto fd = std::to_string (fds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*> (nullptr));
        _exit (127);
    }
    // While this process held the write end, the read below would never see the end of the pipe if
    // Xvfb failed to start, and would block for good.
    close (fds[1]);

    std::string number;
    char c = 0;
    // Display 99 arrives as "99" and a newline, and becomes ":99"; an empty number means the start
    // failed.
    while (read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (fds[0]);

    if (pid > 0 && ! number.empty())
    {
        setenv ("DISPLAY", (":" + number).c_str(), 1);
        createWindowManagerAtoms();
        running = true;
        if (windowManager)
        {
            windowManagerPid = zaltest::startWindowManager();
            running = windowManagerPid > 0;
        }
    }
    else
        std::fprintf (stderr, "could not start Xvfb\n");
}

PrivateXServer::~PrivateXServer()
{
    zaltest::stopWindowManager (windowManagerPid);
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}
