#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zal
{
// Callable from any thread: posts an alert with one OK button to the message
// thread. On delivery the parent is looked up (the active editor's main view,
// or null when no editor is open or its owner is gone); without one the alert
// is written to the log and dropped instead of opening an orphan.
void showAlertOnMessageThread (std::function<juce::Component*()> findParent,
                               const juce::String& title, const juce::String& message);
} // namespace zal
