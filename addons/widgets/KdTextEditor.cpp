/*
 * Runs the editing session of a text field, from focus gained to focus lost. Plain Escape or
 * Return gives the focus away, and the loss of focus then informs the owner and removes the
 * on-screen keyboard. Owner callbacks may delete the field, so each is run from a copy and a safe
 * pointer is checked before members are used again.
 */
#include "addons/widgets/KdTextEditor.h"

#include "addons/widgets/KdScreenKeyboard.h"

namespace kdjuce
{
namespace
{
// Return or Escape with Shift, Ctrl, Alt or Command held counts as an ordinary key and goes to the
// base class.
bool withoutModifiers(const juce::KeyPress& key)
{
    return ! key.getModifiers().isAnyModifierKeyDown();
}
} // namespace

KdTextEditor::KdTextEditor(const juce::String& componentName)
    : juce::TextEditor(componentName, 0)
{
}

// Defined here because the header only forward-declares KdScreenKeyboard, and its unique_ptr needs
// the full type to delete it.
KdTextEditor::~KdTextEditor()
{
    hideScreenKeyboard();
}

void KdTextEditor::setFocusChangeCallback(FocusChangeCallback callback)
{
    focusChangeCallback = std::move(callback);
}

void KdTextEditor::setKeyboardParentCallback(KeyboardParentCallback callback)
{
    keyboardParentCallback = std::move(callback);
}

void KdTextEditor::setReturnCallback(ReturnCallback callback)
{
    returnCallback = std::move(callback);
}

bool KdTextEditor::keyPressed(const juce::KeyPress& key)
{
    const bool plainEscape = key.isKeyCode(juce::KeyPress::escapeKey) && withoutModifiers(key);
    const bool plainReturn = key.isKeyCode(juce::KeyPress::returnKey) && withoutModifiers(key);
    if (! plainEscape && ! plainReturn)
        return juce::TextEditor::keyPressed(key);

    // Set before the callback and the focus loss, so both can already ask how the edit ended.
    escapePressed = plainEscape;

    // The callback may close (even delete) this field.
    juce::Component::SafePointer<KdTextEditor> self(this);
    if (plainReturn && returnCallback)
    {
        auto callback = returnCallback;
        callback();
    }
    if (self != nullptr)
        giveAwayKeyboardFocus();
    return true;
}

bool KdTextEditor::notifyFocusChange(bool gained)
{
    // The callback may close (even delete) this field.
    juce::Component::SafePointer<KdTextEditor> self(this);
    if (focusChangeCallback)
    {
        auto callback = focusChangeCallback;
        callback(gained);
    }
    return self != nullptr;
}

void KdTextEditor::focusGained(FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    if (! notifyFocusChange(true))
        return;

    // Each edit starts afresh, or an earlier Escape would still count.
    escapePressed = false;
    if (screenKeyboardEnabled)
        showScreenKeyboard();
}

void KdTextEditor::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    // The notification must come first: when it returns false the field is gone and the flag must
    // not be read.
    if (notifyFocusChange(false) && screenKeyboardEnabled)
        hideScreenKeyboard();
}

void KdTextEditor::showScreenKeyboard()
{
    // The callback's component is preferred; the field's parent is the fallback, and without
    // either no keyboard appears.
    juce::Component* host = keyboardParentCallback ? keyboardParentCallback() : nullptr;
    if (host == nullptr)
        host = getParentComponent();
    if (host == nullptr)
        return;

    hideScreenKeyboard();
    screenKeyboard = std::make_unique<KdScreenKeyboard>();
    screenKeyboard->setTargetEditor(this);
    host->addAndMakeVisible(*screenKeyboard);
    // Spans the bottom of the host: with a height of 480 it starts at 328.
    screenKeyboard->setBounds(0, host->getHeight() - KdScreenKeyboard::defaultHeight,
                              host->getWidth(), KdScreenKeyboard::defaultHeight);
}

void KdTextEditor::hideScreenKeyboard()
{
    if (screenKeyboard == nullptr)
        return;
    if (auto* host = screenKeyboard->getParentComponent())
        host->removeChildComponent(screenKeyboard.get());
    screenKeyboard.reset();
}
} // namespace kdjuce
