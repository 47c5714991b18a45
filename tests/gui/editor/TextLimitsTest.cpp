// Typing a program's name, comment or author (the user name) stops at the
// program's limits, so the player sees where a text is cut.
#include "../GuiFixture.h"

#include "engine/ZalProgram.h"
#include "gui/editor/MacInfoComponent.h"
#include "gui/editor/MacCardComponent.h"
#include "gui/settings/MacSettingsComponent.h"

using namespace guitest;

namespace
{
const auto ja = juce::String::fromUTF8 ("\xe9\x9f\xb3");

// Types into the label's editor, opened by a click, at the end of its text,
// and confirms with Return; answers what the editor showed before Return.
juce::String typeIntoLabel (TestWindow& window, juce::Label& label, const juce::String& text)
{
    window.waitOutDoubleClick();
    window.click (label);
    auto* editor = label.getCurrentTextEditor();
    if (editor == nullptr || ! window.focus (*editor))
        return "(no editor)";
    editor->moveCaretToEnd();
    window.typeText (text);
    const auto shown = editor->getText();
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPending();
    return shown;
}
} // namespace

// Guards against the name label and the comment panel taking more than the
// program keeps: typed on, the text stops at the limit (a character cut
// later would be one the player saw), also when pasted.
TEST (TextLimits, NameAndCommentStopAtTheirLimits)
{
    auto processor = makeProcessor();
    processor->setCurrentProgramName (juce::String::repeatedString (ja, ZalProgram::maxNameLength - 5));
    processor->setProgramComment (juce::String::repeatedString (ja, ZalProgram::maxCommentLength - 5));
    ShownEditor shown (*processor);
    auto* view = dynamic_cast<MacCardComponent*> (shown.editor->getDesktopView());
    ASSERT_NE (view, nullptr);
    auto* name = &view->getProgramNameLabel();

    const auto cutName = juce::String::repeatedString (ja, ZalProgram::maxNameLength - 5) + "abcde";
    EXPECT_EQ (typeIntoLabel (*shown.window, *name, "abcdefghij"), cutName);
    EXPECT_EQ (processor->getCurrentProgramName(), cutName);
    EXPECT_EQ (name->getText(), cutName);
    savePng (*view, "text-limits-name");

    shown.editor->showInfo (true);
    auto* panel = shown.editor->getInfoPanel();
    ASSERT_NE (panel, nullptr);
    auto& comment = panel->getCommentEditor();
    ASSERT_TRUE (shown.window->focus (comment));
    comment.moveCaretToEnd();
    shown.window->typeText ("0123");
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("456789", 1000));
    shown.window->press (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
    pumpPending();
    const auto cutComment = juce::String::repeatedString (ja, ZalProgram::maxCommentLength - 5) + "01234";
    EXPECT_EQ (comment.getText(), cutComment);
    EXPECT_EQ (processor->getProgramComment(), cutComment);
    savePng (*shown.editor->getCurrentView(), "text-limits-comment");
}

// Guards against a user name longer than an author: it becomes the author of
// each program the player writes, so typing it stops at the author's limit.
TEST (TextLimits, UserNameStopsAtTheAuthorsLimit)
{
    auto processor = makeProcessor();
    processor->setUserName (juce::String::repeatedString ("n", ZalProgram::maxAuthorLength - 2));
    ShownEditor shown (*processor);
    shown.editor->showSettings (true);
    auto* page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    const auto cut = juce::String::repeatedString ("n", ZalProgram::maxAuthorLength - 2) + "xy";
    EXPECT_EQ (typeIntoLabel (*shown.window, *page->userNameLabel, "xyz"), cut);
    EXPECT_EQ (processor->userName, cut);
    processor->setUserName ({}); // the settings file is shared with later tests
}
