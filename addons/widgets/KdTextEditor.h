#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kdjuce
{
class KdScreenKeyboard;

// A text field on which plain Escape and Return end the editing by giving
// away the keyboard focus (Escape is remembered, so an owner can tell a
// cancelled edit from a confirmed one). It reports focus changes through a
// callback and, when switched on, shows an on-screen keyboard while focused.
class KdTextEditor : public juce::TextEditor
{
public:
    using FocusChangeCallback = std::function<void(bool focusGained)>;
    using KeyboardParentCallback = std::function<juce::Component*()>;
    using ReturnCallback = std::function<void()>;

    explicit KdTextEditor(const juce::String& componentName = {});
    ~KdTextEditor() override;

    void setFocusChangeCallback(FocusChangeCallback callback);
    void setKeyboardParentCallback(KeyboardParentCallback callback);

    // Called on a plain Return before the field gives away the focus, so an
    // owner can act on Return (plain Return never reaches the listeners).
    void setReturnCallback(ReturnCallback callback);

    bool wasEscapePressed() const { return escapePressed; }

    void setScreenKeyboardEnabled(bool shouldShow) { screenKeyboardEnabled = shouldShow; }
    bool isScreenKeyboardEnabled() const { return screenKeyboardEnabled; }
    KdScreenKeyboard* getScreenKeyboard() const { return screenKeyboard.get(); }

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

private:
    FocusChangeCallback focusChangeCallback;
    KeyboardParentCallback keyboardParentCallback;
    std::unique_ptr<KdScreenKeyboard> screenKeyboard;
    bool escapePressed = false;
    bool screenKeyboardEnabled = false;
    ReturnCallback returnCallback;

    bool notifyFocusChange(bool gained); // false when the callback deleted this
    void showScreenKeyboard();
    void hideScreenKeyboard();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdTextEditor)
};
} // namespace kdjuce
