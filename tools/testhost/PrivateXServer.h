#pragma once

#include <sys/types.h>

// Starts `Xvfb -displayfd`, which picks a free display number itself, and
// points DISPLAY at it; the server dies with this process, even on a crash.
// Construct before JUCE opens its display. With `windowManager`, openbox runs
// on it too, as on a player's desktop.
class PrivateXServer
{
public:
    explicit PrivateXServer (bool windowManager = false);
    ~PrivateXServer();

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    bool isRunning() const { return running; }

private:
    pid_t pid = -1;
    pid_t windowManagerPid = -1;
    bool running = false;
};
