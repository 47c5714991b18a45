#pragma once

// Receives text messages from a hardware switch or encoder ("F31": function
// switch 3 pressed).
class SwitchEncListener
{
public:
    virtual ~SwitchEncListener() = default;
    virtual void switchEncMessageReceived (int, const char* message) = 0;
};
