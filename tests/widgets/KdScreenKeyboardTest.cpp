/*
 * Clicks the keys of an on-screen keyboard and checks their labels, the text they produce in a
 * focused field, and their layout and colours. The fixture's field creates the keyboard when it
 * gains focus and deletes it when it loses it, so the tests reach the keyboard through the field
 * and do not store it. Two tests build a keyboard without a field: one records what listeners are
 * told, the other renders the four pages. Page and shift state persist between key presses, so the
 * order of keys matters throughout.
 */
#include "WidgetTestSupport.h"

#include "addons/widgets/KdScreenKeyboard.h"
#include "addons/widgets/KdTextEditor.h"

#include <gtest/gtest.h>

#include <vector>

using kdjuce::KdScreenKeyboard;
using kdjuce::KdTextEditor;

namespace
{
// Key indices of a few letters on the letters page.
constexpr int keyA = KdScreenKeyboard::firstMiddleKey + 0;
// Offsets count from the left of a QWERTY row: the bottom row runs z, x, c, v, b, so B is 4 and C
// is 2.
constexpr int keyB = KdScreenKeyboard::firstBottomKey + 4;
constexpr int keyC = KdScreenKeyboard::firstBottomKey + 2;
constexpr int keyQ = KdScreenKeyboard::firstTopKey + 0;
constexpr int keyW = KdScreenKeyboard::firstTopKey + 1;

// A field with its screen keyboard switched on, focused in a 568 x 320 view.
struct KeyboardFixture : ::testing::Test
{
    // Focus callbacks write here, and destroying the window can still take the focus from the
    // field, so the list has to be destroyed later.
    std::vector<juce::String> events; // outlives the window
    widgettest::TestWindow window { 568, 320 };
    KdTextEditor* field = nullptr;

    void SetUp() override
    {
        field = new KdTextEditor("field");
        window.addAndMakeVisible(field);
        field->setBounds(10, 10, 300, 24);
        // Has to come before the focus call, because the keyboard is created when the field gains
        // the focus.
        field->setScreenKeyboardEnabled(true);
        ASSERT_TRUE(window.focus(*field));
        // A fatal failure in SetUp skips the test body, so the tests can use the keyboard without
        // checking for null first.
        ASSERT_NE(keyboard(), nullptr);
    }

    // Null while the field has no keyboard, for example after Enter has ended the edit.
    KdScreenKeyboard* keyboard() const { return field->getScreenKeyboard(); }

    void press(const std::vector<int>& keys)
    {
        // The keyboard is fetched anew for each key. Enter deletes it, so Enter can only be the
        // last key in a list.
        for (int key : keys)
        {
            window.click(keyboard()->getKey(key));
            // Repeated presses of one key, such as two caret moves, must count as separate clicks.
            window.waitOutDoubleClick();
        }
    }

    void setText(const juce::String& text, int caret)
    {
        // Passing false suppresses the text change notification; the caret is placed afterwards
        // because setting the text may move it.
        field->setText(text, false);
        field->setCaretPosition(caret);
    }
};
} // namespace

TEST_F(KeyboardFixture, ShiftAndModeKeysTurnThePages)
{
    // Guards the page table and its transitions (mode ends shift; the
    // symbols page's Shift key reads "#+=" and, shifted, "123").
    using K = KdScreenKeyboard;
    // The keys to press, then the labels expected at sampled positions: the first and last top
    // keys, the ninth middle key, the sixth bottom key, and the Shift and mode keys.
    struct Step
    {
        std::vector<int> keys;
        const char* top0; const char* top9; const char* middle8; const char* bottom5; const char* shift; const char* mode;
    };
    // Steps build on each other. The last one starts on the plain symbols page, shifts it and then
    // presses mode, which lands on "q" and not "Q", showing that mode also ended the shift.
    const Step steps[] = {
        { {}, "q", "p", "l", "n", "Shift", "123" },
        { { K::shiftKey }, "Q", "P", "L", "N", "Shift", "123" },
        { { K::modeKey }, "1", "0", "\"", " ", "#+=", "ABC" },
        { { K::shiftKey }, "[", "=", " ", "\"", "123", "ABC" },
        { { K::shiftKey }, "1", "0", "\"", " ", "#+=", "ABC" },
        { { K::shiftKey, K::modeKey }, "q", "p", "l", "n", "Shift", "123" },
    };
    for (const auto& step : steps)
    {
        press(step.keys);
        auto label = [this](int key) { return keyboard()->getKey(key).getButtonText(); };
        // The first top key differs on each of the four pages, so it serves to name the step in
        // failure messages.
        EXPECT_EQ(label(K::firstTopKey), step.top0) << step.top0;
        EXPECT_EQ(label(K::firstTopKey + 9), step.top9) << step.top0;
        EXPECT_EQ(label(K::firstMiddleKey + 8), step.middle8) << step.top0;
        EXPECT_EQ(label(K::firstBottomKey + 5), step.bottom5) << step.top0;
        EXPECT_EQ(label(K::shiftKey), step.shift) << step.top0;
        EXPECT_EQ(label(K::modeKey), step.mode) << step.top0;
    }
    EXPECT_TRUE(field->hasKeyboardFocus(false)) << "a key press took the focus";
}

TEST_F(KeyboardFixture, KeysEditTheTargetField)
{
    // Guards typing, delete and caret keys on the target, with the focus
    // staying in the field and shift staying on after a letter.
    using K = KdScreenKeyboard;
    press({ keyA, keyB, keyC, K::spaceKey });
    EXPECT_EQ(field->getText(), "abc ");

    struct Case { const char* text; int caret; juce::Range<int> selection; std::vector<int> keys; const char* result; };
    // Delete removes the selection if there is one, otherwise the character before the caret, and
    // does nothing at position 0. Caret keys shift the insertion point: from 3 in "abc", one step
    // left and then "a" gives "abac".
    const Case cases[] = {
        { "abc", 3, {}, { K::deleteKey }, "ab" },
        { "abc", 0, { 1, 2 }, { K::deleteKey }, "ac" },
        { "abc", 0, {}, { K::deleteKey }, "abc" },
        { "abc", 3, {}, { K::caretLeftKey, keyA }, "abac" },
        { "abc", 0, {}, { K::caretRightKey, K::caretRightKey, keyQ }, "abqc" },
        { "abc", 1, { 0, 2 }, { keyW }, "wc" },
        { "", 0, {}, { K::shiftKey, keyQ, keyW }, "QW" },
    };
    for (const auto& c : cases)
    {
        setText(c.text, c.caret);
        // An empty range means the row has no selection, and the caret set above is kept.
        if (! c.selection.isEmpty())
            field->setHighlightedRegion(c.selection);
        // Shift stays on after a letter, so it is switched off here to let each row begin in lower
        // case whatever the previous row did.
        if (keyboard()->isShiftOn())
            press({ K::shiftKey });
        press(c.keys);
        EXPECT_EQ(field->getText(), c.result) << c.text << " -> " << c.result;
    }
    EXPECT_TRUE(field->hasKeyboardFocus(false));
}

TEST_F(KeyboardFixture, DeleteLeavesTheClipboardAlone)
{
    // Guards using TextEditor's cut, which would overwrite the clipboard.
    juce::SystemClipboard::copyTextToClipboard("keep me");
    setText("abc", 3);
    press({ KdScreenKeyboard::deleteKey });
    // Proves that the key really deleted something; otherwise the clipboard check would pass for a
    // dead key too.
    EXPECT_EQ(field->getText(), "ab");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "keep me");
}

TEST_F(KeyboardFixture, ReadOnlyFieldIsNotChanged)
{
    // Guards keys editing a field that typing could not edit.
    setText("abc", 3);
    // Made read-only after the focus has brought up the keyboard, so there are keys to press and a
    // target for them.
    field->setReadOnly(true);
    press({ keyA, KdScreenKeyboard::deleteKey, KdScreenKeyboard::spaceKey });
    EXPECT_EQ(field->getText(), "abc");
}

TEST_F(KeyboardFixture, EnterEndsTheEditAndTheKeyboardGoes)
{
    // Guards the Enter key: Return reaches the field (its return callback
    // first), the field gives away the focus, which deletes the keyboard
    // while its own key is being handled; onEnter still runs, once.
    field->setReturnCallback([this] { events.push_back("return"); });
    field->setFocusChangeCallback([this](bool gained) { events.push_back(gained ? "gained" : "lost"); });
    keyboard()->onEnter = [this] { events.push_back("enter"); };
    // A SafePointer turns null when its component is deleted, so the deletion can be checked
    // without a dangling pointer.
    juce::Component::SafePointer<KdScreenKeyboard> shown(keyboard());

    press({ KdScreenKeyboard::enterKey });
    widgettest::pumpPending();
    // One comparison covers both the order and the number of calls; a repeated callback would add
    // an entry.
    EXPECT_EQ(events, (std::vector<juce::String> { "return", "lost", "enter" }));
    EXPECT_FALSE(field->hasKeyboardFocus(false));
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(field->getScreenKeyboard(), nullptr);
    // Enter must look like a confirmed edit to the owner, not a cancelled one.
    EXPECT_FALSE(field->wasEscapePressed());
}

TEST(KdScreenKeyboard, WithoutTargetOnlyRelabelsAndTellsListeners)
{
    // Guards keys that need a target touching a null one.
    struct Recorder : KdScreenKeyboard::Listener
    {
        // Receives the text of the key, already in upper case when shift is on.
        void screenKeyPressed(KdScreenKeyboard*, const juce::String& text) override { keys.add(text); }
        juce::StringArray keys;
    } recorder;
    widgettest::TestWindow window(568, 152);
    // No target editor is set, so the keys have no field to act on.
    auto* keyboard = new KdScreenKeyboard;
    window.addAndMakeVisible(keyboard);
    keyboard->addListener(&recorder);
    int enters = 0;
    keyboard->onEnter = [&enters] { ++enters; };

    using K = KdScreenKeyboard;
    // Only character keys are reported: "a" comes before Shift, "Q" after it, then the space.
    // Delete, caret, Enter and Shift add nothing to the list.
    for (int key : { keyA, K::deleteKey, K::caretLeftKey, K::caretRightKey, K::enterKey, K::shiftKey, keyQ, K::spaceKey })
    {
        window.click(keyboard->getKey(key));
        window.waitOutDoubleClick();
    }
    EXPECT_EQ(recorder.keys, juce::StringArray({ "a", "Q", " " }));
    EXPECT_EQ(enters, 0);
    EXPECT_TRUE(keyboard->isShiftOn());
    keyboard->removeListener(&recorder);
}

TEST(KdScreenKeyboard, RendersEveryPageAtItsGeometry)
{
    // Guards the key layout and the keyboard colour; writes keyboard-<page>.png.
    using K = KdScreenKeyboard;
    KdScreenKeyboard keyboard;
    ASSERT_EQ(keyboard.getBounds(), juce::Rectangle<int>(0, 0, 568, 152));
    const juce::Colour background(0xff424242);
    // JUCE's V4 look multiplies an unfocused button's saturation by 0.9 when drawing it, so the
    // expected colour gets the same treatment.
    const auto keyColour = keyboard.getKey(0).findColour(juce::TextButton::buttonColourId).withMultipliedSaturation(0.9f);

    // Every key's rectangle at cx = 284: { first key, count, x, y, width, step }.
    struct Row { int first, count, x, y, width, step; };
    // Keys are 24 high in rows 32 apart, and a step of 56 is a 48-pixel key plus an 8-pixel gap.
    // The tenth top key starts at 8 + 9 * 56 = 512 and ends at 560, leaving the same 8-pixel
    // margin as on the left.
    const Row rows[] = {
        { K::firstTopKey, 10, 8, 16, 48, 56 },   { K::firstMiddleKey, 9, 40, 48, 48, 56 },
        { K::shiftKey, 1, 8, 80, 72, 0 },        { K::firstBottomKey, 7, 96, 80, 48, 56 },
        { K::enterKey, 1, 488, 80, 72, 0 },      { K::modeKey, 1, 8, 112, 72, 0 },
        { K::spaceKey, 1, 88, 112, 304, 0 },     { K::deleteKey, 1, 400, 112, 48, 0 },
        { K::caretLeftKey, 1, 456, 112, 48, 0 }, { K::caretRightKey, 1, 512, 112, 48, 0 },
    };
    const char* pages[] = { "letters", "letters-shift", "symbols", "symbols-shift" };
    // Entry n leads from page n to the next. Mode on the shifted letters page lands on unshifted
    // symbols, so one more Shift reaches the last page, which needs no keys.
    const std::vector<int> toNextPage[] = { { K::shiftKey }, { K::modeKey }, { K::shiftKey }, {} };
    for (int page = 0; page < 4; ++page)
    {
        const auto image = widgettest::render(keyboard);
        widgettest::savePng(image, juce::String("keyboard-") + pages[page]);
        EXPECT_EQ(image.getPixelAt(2, 2), background);
        // The top row ends at y 40 and the middle row starts at 48, so y 44 is in the gap.
        EXPECT_EQ(image.getPixelAt(284, 44), background); // between rows
        for (const auto& row : rows)
            for (int i = 0; i < row.count; ++i)
            {
                const juce::Rectangle<int> expected(row.x + i * row.step, row.y, row.width, 24);
                EXPECT_EQ(keyboard.getKey(row.first + i).getBounds(), expected) << "key " << row.first + i;
                // Four pixels from the left edge at half height keeps clear of the centred label
                // and the key's border.
                const auto inside = image.getPixelAt(expected.getX() + 4, expected.getY() + 12);
                EXPECT_TRUE(widgettest::near(inside, keyColour, 12)) << pages[page] << " key " << row.first + i;
                // Three pixels left of a key is still in the gap or margin, so a key that is drawn
                // too wide or shifted left is noticed.
                EXPECT_EQ(image.getPixelAt(expected.getX() - 3, expected.getY() + 12), background);
            }
        // This keyboard is in no window and gets no mouse events, so its click handler is called
        // directly.
        for (int key : toNextPage[page])
            keyboard.buttonClicked(&keyboard.getKey(key));
    }
}
