#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// One control tied to one host parameter. The dirty flag is set from any
// thread (parameter callbacks) and cleared by the page's update on the
// message thread.
struct ParameterBinding
{
    ParameterBinding (int index, juce::Component* c) : parameterIndex (index), control (c) {}

    const int parameterIndex;
    std::atomic<bool> dirty { true };
    juce::Component* const control; // owned by the page
};
