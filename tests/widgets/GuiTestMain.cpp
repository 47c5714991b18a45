// Test main for GUI tests: brings up JUCE's message manager on a private Xvfb
// display, so the tests need no desktop session and never touch the user's.
// Built with ZAL_GUI_TEST_WINDOW_MANAGER=1, it runs a window manager (openbox)
// on that display too, as a player's desktop does: window sizes and stacking
// then go through it.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestHome.h"
#include "support/WindowManager.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A test program may ask for another screen (a laptop's, say).
#ifndef ZAL_TEST_SCREEN
 #define ZAL_TEST_SCREEN "1920x1200x24"
#endif

namespace
{
// Starts `Xvfb -displayfd`, which picks a free display number itself and
// writes it to the pipe; the server dies with this process even on a crash.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;

        pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            const auto fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", ZAL_TEST_SCREEN,
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);

        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);

        if (pid > 0 && ! number.empty())
        {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            createWindowManagerAtoms();
#if ZAL_GUI_TEST_WINDOW_MANAGER
            windowManager = zaltest::startWindowManager();
#endif
        }
        else
            std::fprintf(stderr, "could not start Xvfb; using DISPLAY as it is\n");
    }

    ~PrivateXServer()
    {
        zaltest::stopWindowManager(windowManager);
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    // JUCE looks these atoms up without creating them and then sets window
    // properties with atom 0 (BadAtom) on a server where no window manager
    // or other client has created them yet.
    static void createWindowManagerAtoms()
    {
        auto* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
            XInternAtom(display, name, False);
        // Atoms outlive this connection: the server runs with -noreset.
        XCloseDisplay(display);
    }

    pid_t pid = -1;
    pid_t windowManager = -1;
};
} // namespace

int main(int argc, char** argv)
{
    zaltest::usePrivateHomeWhenRunByHand();

    PrivateXServer xServer;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
