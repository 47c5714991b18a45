#include "WidgetTestSupport.h"

#include "addons/widgets/KdScreenKeyboard.h"
#include "addons/widgets/KdTextEditor.h"

#include <gtest/gtest.h>

#include <vector>

using kdjuce::KdScreenKeyboard;
using kdjuce::KdTextEditor;

namespace
{
const juce::KeyPress plainReturn(juce::KeyPress::returnKey);
const juce::KeyPress plainEscape(juce::KeyPress::escapeKey);
const juce::KeyPress editorShiftReturn(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress editorShiftEscape(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);

struct EditorFixture : ::testing::Test
{
    std::vector<bool> focusChanges; // outlives the window, which tells the field
    widgettest::TestWindow window { 600, 400 };
    KdTextEditor* editor = nullptr;

    void SetUp() override
    {
        editor = new KdTextEditor("field");
        window.addAndMakeVisible(editor);
        editor->setBounds(10, 10, 200, 24);
        editor->setFocusChangeCallback([this](bool gained) { focusChanges.push_back(gained); });
    }
};
} // namespace

TEST_F(EditorFixture, EscapeCancelsAndReturnConfirms)
{
    // Guards the owner's way to tell a cancelled edit from a confirmed one,
    // and that a focus gain clears a stale Escape.
    ASSERT_TRUE(window.focus(*editor));
    window.typeText("ab");
    EXPECT_TRUE(window.press(plainEscape));
    EXPECT_FALSE(editor->hasKeyboardFocus(false));
    EXPECT_TRUE(editor->wasEscapePressed());
    EXPECT_EQ(focusChanges, (std::vector<bool> { true, false }));

    ASSERT_TRUE(window.focus(*editor));
    EXPECT_FALSE(editor->wasEscapePressed());
    EXPECT_TRUE(window.press(plainReturn));
    EXPECT_FALSE(editor->hasKeyboardFocus(false));
    EXPECT_FALSE(editor->wasEscapePressed());
    EXPECT_EQ(editor->getText(), "ab");
}

TEST_F(EditorFixture, PlainReturnNeverInsertsALineBreak)
{
    // Guards a multi-line field that would take Return as a new line.
    editor->setMultiLine(true);
    editor->setReturnKeyStartsNewLine(true);
    ASSERT_TRUE(window.focus(*editor));
    window.typeText("x");
    window.press(plainReturn);
    EXPECT_EQ(editor->getText(), "x");
    EXPECT_FALSE(editor->hasKeyboardFocus(false));
}

TEST_F(EditorFixture, ModifiedReturnAndEscapeKeepTheFocus)
{
    // Guards the rule applying to plain keys only.
    ASSERT_TRUE(window.focus(*editor));
    for (const auto& key : { editorShiftReturn, editorShiftEscape })
    {
        window.press(key);
        EXPECT_TRUE(editor->hasKeyboardFocus(false)) << key.getTextDescription();
    }
    EXPECT_EQ(focusChanges, (std::vector<bool> { true }));
}

TEST_F(EditorFixture, ReturnCallbackRunsWhileTheFieldStillHasFocus)
{
    // Guards an owner that acts on Return (a password field's Connect): it
    // must be told before the focus moves, and never on Escape.
    int calls = 0;
    bool hadFocus = false;
    editor->setReturnCallback([&] {
        ++calls;
        hadFocus = editor->hasKeyboardFocus(false);
    });
    ASSERT_TRUE(window.focus(*editor));
    window.press(plainEscape);
    EXPECT_EQ(calls, 0);

    ASSERT_TRUE(window.focus(*editor));
    window.press(plainReturn);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(hadFocus);
    EXPECT_FALSE(editor->hasKeyboardFocus(false));
}

TEST_F(EditorFixture, ReturnCallbackMayDeleteTheField)
{
    // Guards against touching a field that its own Return callback deleted.
    editor->setReturnCallback([this] { delete editor; editor = nullptr; });
    ASSERT_TRUE(window.focus(*editor));
    EXPECT_TRUE(window.press(plainReturn));
    EXPECT_EQ(editor, nullptr);
    EXPECT_EQ(window.getNumChildComponents(), 0);
}

TEST_F(EditorFixture, ScreenKeyboardOnlyWhenSwitchedOn)
{
    // Guards the switch: off means no keyboard and no call to the parent
    // callback; on means a keyboard across the bottom of the host while focused.
    juce::Component host;
    host.setSize(568, 320);
    window.addAndMakeVisible(host);
    int parentCalls = 0;
    editor->setKeyboardParentCallback([&]() -> juce::Component* { ++parentCalls; return &host; });

    ASSERT_TRUE(window.focus(*editor));
    EXPECT_EQ(editor->getScreenKeyboard(), nullptr);
    EXPECT_EQ(parentCalls, 0);
    editor->giveAwayKeyboardFocus();

    editor->setScreenKeyboardEnabled(true);
    ASSERT_TRUE(window.focus(*editor));
    auto* keyboard = editor->getScreenKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getParentComponent(), &host);
    EXPECT_EQ(keyboard->getBounds(), juce::Rectangle<int>(0, 168, 568, 152));
    EXPECT_EQ(keyboard->getTargetEditor(), editor);

    editor->giveAwayKeyboardFocus();
    EXPECT_EQ(editor->getScreenKeyboard(), nullptr);
    EXPECT_EQ(host.getNumChildComponents(), 0);
    window.removeChildComponent(&host);
}

TEST_F(EditorFixture, ScreenKeyboardFallsBackToTheFieldsParent)
{
    // Guards a parent callback that returns null: the field's parent hosts it.
    editor->setScreenKeyboardEnabled(true);
    editor->setKeyboardParentCallback([]() -> juce::Component* { return nullptr; });
    ASSERT_TRUE(window.focus(*editor));
    ASSERT_NE(editor->getScreenKeyboard(), nullptr);
    EXPECT_EQ(editor->getScreenKeyboard()->getParentComponent(), &window);
    EXPECT_EQ(editor->getScreenKeyboard()->getBounds(), juce::Rectangle<int>(0, 248, 600, 152));
}

TEST(KdTextEditor, NoHostMeansNoScreenKeyboard)
{
    // Guards a field on the desktop with neither parent nor parent callback.
    KdTextEditor editor("alone");
    editor.setScreenKeyboardEnabled(true);
    editor.setSize(200, 24);
    editor.addToDesktop(0);
    editor.setVisible(true);
    ASSERT_TRUE(widgettest::pumpUntil([&] {
        editor.grabKeyboardFocus();
        return editor.hasKeyboardFocus(false);
    }));
    EXPECT_EQ(editor.getScreenKeyboard(), nullptr);
    editor.removeFromDesktop();
}
