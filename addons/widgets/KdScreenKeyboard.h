/*
 * Declares a keyboard whose keys live in one array and are told apart by their index alone. A
 * click looks up that index and acts on the target field, which is held weakly, so the field may
 * be deleted first.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace kdjuce
{
// An on-screen QWERTY keyboard for devices without a physical one. Its keys
// act on a target text field, which keeps the keyboard focus meanwhile.
class KdScreenKeyboard : public juce::Component, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Called after a character or space key has been applied to the target; shift, mode,
        // delete, caret and Enter keys are not reported. The text is the key's caption.
        virtual void screenKeyPressed(KdScreenKeyboard* keyboard, const juce::String& keyText) = 0;
    };

    // The size fits the fixed layout: 552 pixels of keys with 8 on either side, and a last row
    // ending at 136 with 16 below it.
    static constexpr int defaultWidth = 568;
    static constexpr int defaultHeight = 152;

    // Key indices, in creation order.
    static constexpr int numTopKeys = 10, numMiddleKeys = 9, numBottomKeys = 7;
    // Each constant builds on the one before: the middle row starts at 10, shift is 19, the bottom
    // row starts at 20, delete is 27 and numKeys is 33.
    static constexpr int firstTopKey = 0;
    static constexpr int firstMiddleKey = firstTopKey + numTopKeys;
    static constexpr int shiftKey = firstMiddleKey + numMiddleKeys;
    static constexpr int firstBottomKey = shiftKey + 1;
    static constexpr int deleteKey = firstBottomKey + numBottomKeys;
    static constexpr int modeKey = deleteKey + 1;
    static constexpr int spaceKey = modeKey + 1;
    static constexpr int enterKey = spaceKey + 1;
    static constexpr int caretLeftKey = enterKey + 1;
    static constexpr int caretRightKey = caretLeftKey + 1;
    static constexpr int numKeys = caretRightKey + 1;

    KdScreenKeyboard();
    ~KdScreenKeyboard() override;

    // Null is allowed and leaves the keys without a field to act on.
    void setTargetEditor(juce::TextEditor* editor) { targetEditor = editor; }
    juce::TextEditor* getTargetEditor() const { return targetEditor.getComponent(); }

    // Listeners are not owned: one must remove itself before it is destroyed. Adding it twice has
    // no effect.
    void addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
    void removeListener(Listener* listener) { listeners.removeAllInstancesOf(listener); }

    bool isShiftOn() const { return shiftOn; }
    bool isSymbolsOn() const { return symbolsOn; }
    // The index must lie in 0 to numKeys - 1; it is not checked.
    juce::TextButton& getKey(int index) { return *keys[(size_t) index]; }

    // Called after the Enter key has ended the target's editing.
    std::function<void()> onEnter;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    juce::Array<Listener*> listeners;
    juce::Component::SafePointer<juce::TextEditor> targetEditor;
    bool shiftOn = false;
    bool symbolsOn = false;
    // Filled by the constructor and never reordered, since the position identifies the key.
    std::array<std::unique_ptr<juce::TextButton>, numKeys> keys;

    void relabel();
    void typeKey(const juce::String& text);
    void deleteBackwards();
    void moveCaret(bool right);
    void pressEnter();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdScreenKeyboard)
};
} // namespace kdjuce
