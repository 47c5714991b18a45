/*
 * Builds the on-screen keys, lays them out and turns their clicks into edits on the target field.
 * Each click arrives in buttonClicked, which finds the key's index and either switches the page,
 * edits the target or types the key's caption. Two flags, shift and symbols, select one of four
 * caption pages, and relabel must run after either changes. The Enter path can delete the
 * keyboard, so nothing may use its members afterwards.
 */
#include "addons/widgets/KdScreenKeyboard.h"

namespace kdjuce
{
namespace
{
// The captions of one page. A character key's caption is also the text it types, so changing a
// caption here changes the input.
struct Page
{
    const char* top[KdScreenKeyboard::numTopKeys];
    const char* middle[KdScreenKeyboard::numMiddleKeys];
    const char* bottom[KdScreenKeyboard::numBottomKeys];
    const char* shift;
    const char* mode;
};

// Indexed by symbols * 2 + shift.
const Page pages[4] = {
    { { "q", "w", "e", "r", "t", "y", "u", "i", "o", "p" },
      { "a", "s", "d", "f", "g", "h", "j", "k", "l" },
      { "z", "x", "c", "v", "b", "n", "m" }, "Shift", "123" },
    { { "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P" },
      { "A", "S", "D", "F", "G", "H", "J", "K", "L" },
      { "Z", "X", "C", "V", "B", "N", "M" }, "Shift", "123" },
    { { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" },
      { "-", "/", ":", ";", "(", ")", "&", "@", "\"" },
      { ".", ",", "?", "!", "'", " ", " " }, "#+=", "ABC" },
    { { "[", "]", "{", "}", "#", "%", "^", "*", "+", "=" },
      { "_", "\\", "|", "~", "<", ">", "$", " ", " " },
      { ".", ",", "?", "!", "'", "\"", "@" }, "123", "ABC" },
};

// Rows start 32 pixels apart, which leaves 8 pixels between them.
constexpr int keyHeight = 24;
} // namespace

KdScreenKeyboard::KdScreenKeyboard()
{
    // The first page matches the initial state, with both shift and symbols off.
    const auto& letters = pages[0];
    for (int i = 0; i < numKeys; ++i)
    {
        juce::String label;
        // The tests follow the index order and check only upper bounds, so reordering the key
        // constants in the header means reordering this chain.
        if (i < firstMiddleKey)
            label = juce::translate(letters.top[i - firstTopKey]);
        else if (i < shiftKey)
            label = juce::translate(letters.middle[i - firstMiddleKey]);
        else if (i == shiftKey)
            label = juce::translate("Shift");
        else if (i < deleteKey)
            label = juce::translate(letters.bottom[i - firstBottomKey]);
        else if (i == deleteKey)
            label = juce::translate("<X]");
        else if (i == modeKey)
            label = juce::translate("123");
        else if (i == spaceKey)
            label = " ";
        else if (i == enterKey)
            label = juce::translate("Enter");
        else if (i == caretLeftKey)
            label = juce::translate("<-");
        else
            label = juce::translate("->");

        auto key = std::make_unique<juce::TextButton>(juce::String(), juce::String());
        key->setButtonText(label);
        // A key that took the focus would take it from the target, and a KdTextEditor with its
        // screen keyboard enabled removes the keyboard when it loses the focus.
        key->setWantsKeyboardFocus(false);
        key->setMouseClickGrabsKeyboardFocus(false);
        // Clicks fire on press, not on release; a held key starts repeating after 500 ms.
        key->setTriggeredOnMouseDown(true);
        key->setRepeatSpeed(500, 100, -1); // steady 100 ms, no speeding up
        key->addListener(this);
        addAndMakeVisible(*key);
        keys[(size_t) i] = std::move(key);
    }

    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // This must come after the loop: changing the size calls resized, which dereferences every
    // key.
    setSize(defaultWidth, defaultHeight);
}

KdScreenKeyboard::~KdScreenKeyboard()
{
    for (auto& key : keys)
        key->removeListener(this);
}

void KdScreenKeyboard::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff424242));
}

void KdScreenKeyboard::resized()
{
    // The rows are centred on the width but have fixed heights. At the default width of 568, cx is
    // 284: the top row starts at 8 and ends at 560, leaving 8 pixels on both sides.
    const int cx = getWidth() / 2;
    for (int i = 0; i < numTopKeys; ++i)
        keys[(size_t) (firstTopKey + i)]->setBounds(cx - 276 + 56 * i, 16, 48, keyHeight);
    for (int i = 0; i < numMiddleKeys; ++i)
        keys[(size_t) (firstMiddleKey + i)]->setBounds(cx - 244 + 56 * i, 48, 48, keyHeight);
    keys[shiftKey]->setBounds(cx - 276, 80, 72, keyHeight);
    for (int i = 0; i < numBottomKeys; ++i)
        keys[(size_t) (firstBottomKey + i)]->setBounds(cx - 188 + 56 * i, 80, 48, keyHeight);
    keys[enterKey]->setBounds(cx + 204, 80, 72, keyHeight);
    keys[modeKey]->setBounds(cx - 276, 112, 72, keyHeight);
    keys[spaceKey]->setBounds(cx - 196, 112, 304, keyHeight);
    keys[deleteKey]->setBounds(cx + 116, 112, 48, keyHeight);
    keys[caretLeftKey]->setBounds(cx + 172, 112, 48, keyHeight);
    keys[caretRightKey]->setBounds(cx + 228, 112, 48, keyHeight);
}

void KdScreenKeyboard::buttonClicked(juce::Button* button)
{
    // An unknown button leaves index at numKeys, which matches no branch below.
    int index = 0;
    while (index < numKeys && keys[(size_t) index].get() != button)
        ++index;

    if (index == shiftKey)
    {
        // Shift latches: typing does not release it, only another press or the mode key does.
        shiftOn = ! shiftOn;
        relabel();
    }
    else if (index == modeKey)
    {
        // Dropping shift makes a mode change land on the first page of the other set: from page 1
        // to 2, or from page 3 to 0.
        shiftOn = false;
        symbolsOn = ! symbolsOn;
        relabel();
    }
    else if (index == deleteKey)
        deleteBackwards();
    else if (index == caretLeftKey || index == caretRightKey)
        moveCaret(index == caretRightKey);
    else if (index == enterKey)
        pressEnter(); // may delete this keyboard
    else if (index < numKeys)
        typeKey(button->getButtonText());
}

void KdScreenKeyboard::relabel()
{
    // With symbols and shift both on this is 2 + 1, the last page.
    const auto& page = pages[(symbolsOn ? 2 : 0) + (shiftOn ? 1 : 0)];
    for (int i = 0; i < numTopKeys; ++i)
        keys[(size_t) (firstTopKey + i)]->setButtonText(page.top[i]);
    for (int i = 0; i < numMiddleKeys; ++i)
        keys[(size_t) (firstMiddleKey + i)]->setButtonText(page.middle[i]);
    for (int i = 0; i < numBottomKeys; ++i)
        keys[(size_t) (firstBottomKey + i)]->setButtonText(page.bottom[i]);
    keys[shiftKey]->setButtonText(page.shift);
    keys[modeKey]->setButtonText(page.mode);
}

// Listeners hear of the key even when there is no target or it is read-only. The text replaces a
// selection if the target has one.
void KdScreenKeyboard::typeKey(const juce::String& text)
{
    // Typing into a read-only field does nothing, as it does from a real keyboard.
    if (auto* target = targetEditor.getComponent(); target != nullptr && ! target->isReadOnly())
        target->insertTextAtCaret(text);

    const auto toTell = listeners; // a listener may remove itself
    for (auto* l : toTell)
        l->screenKeyPressed(this, text);
}

void KdScreenKeyboard::deleteBackwards()
{
    auto* target = targetEditor.getComponent();
    if (target == nullptr)
        return;

    const auto selection = target->getHighlightedRegion();
    if (selection.isEmpty())
    {
        const int caret = target->getCaretPosition();
        if (caret <= 0)
            return;
        // With the caret at 5 this selects 4 to 5, so inserting an empty text below removes that
        // one character. An existing selection is removed whole instead.
        target->setHighlightedRegion({ caret - 1, caret });
    }
    // Unlike TextEditor's own delete, nothing goes to the clipboard.
    if (! target->isReadOnly())
        target->insertTextAtCaret({});
}

void KdScreenKeyboard::moveCaret(bool right)
{
    if (auto* target = targetEditor.getComponent())
    {
        // The two false arguments mean one character rather than a whole word, and no extending of
        // the selection.
        if (right)
            target->moveCaretRight(false, false);
        else
            target->moveCaretLeft(false, false);
    }
}

void KdScreenKeyboard::pressEnter()
{
    // A KdTextEditor deletes its keyboard when it loses the focus: keep what
    // is needed afterwards and touch nothing of this keyboard after the key.
    juce::Component::SafePointer<juce::TextEditor> target(targetEditor);
    // Without a target Enter does nothing at all, and onEnter is not called either.
    if (target == nullptr)
        return;
    // A local copy, because the member may be gone by the time it is called.
    auto enter = onEnter;

    target->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // A KdTextEditor already gives the focus away while handling Return; this also covers a plain
    // TextEditor. The pointer is checked again because handling the key may have deleted the
    // field.
    if (target != nullptr)
        target->giveAwayKeyboardFocus();
    if (enter)
        enter();
}
} // namespace kdjuce
