#pragma once

#include <sys/types.h>

// Starts `Xvfb -displayfd`, which picks a free display number itself, and
// points DISPLAY at it; the server dies with this process, even on a crash.
// Construct before JUCE opens its display.
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    bool isRunning() const { return running; }

private:
    pid_t pid = -1;
    bool running = false;
};
