#include "../GuiFixture.h"

#include "gui/editor/MacInfoComponent.h"

using namespace guitest;

// Guards against the panel showing another comment than the program's, an
// edit not reaching the program, and "X" leaving the panel behind.
TEST (InfoPanel, RoundTrip)
{
    auto processor = makeProcessor();
    processor->setProgramComment ("Warm and breathy");
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);

    editor->showInfo (true);
    auto* panel = editor->getInfoPanel();
    ASSERT_NE (panel, nullptr);
    editor->showInfo (true);
    EXPECT_EQ (editor->getInfoPanel(), panel) << "opening again does nothing";
    EXPECT_EQ (panel->getParentComponent(), editor->getCurrentView());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1752, 888));
    EXPECT_EQ (panel->getCommentEditor().getText(), "Warm and breathy");

    ASSERT_TRUE (shown.window->focus (panel->getCommentEditor()));
    panel->getCommentEditor().moveCaretToEnd();
    shown.window->typeText (" tone");
    pumpPending(); // the editor reports changes through a posted message
    EXPECT_EQ (processor->getProgramComment(), "Warm and breathy tone") << "each keystroke is stored at once";
    savePng (*editor->getCurrentView(), "info-panel-en");

    shown.window->click (panel->getCloseButton());
    pumpPending();
    EXPECT_EQ (editor->getInfoPanel(), nullptr);
}

// Guards against the panel keeping the old program's comment after a
// program change, so the next keystroke writes it into the new program.
TEST (InfoPanel, FollowsProgramChanges)
{
    auto processor = makeProcessor();
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    processor->setCurrentProgram (0);
    processor->setProgramComment ("first program's note");
    editor->showInfo (true);
    auto* panel = editor->getInfoPanel();
    ASSERT_NE (panel, nullptr);

    processor->setCurrentProgram (1);
    const auto secondComment = processor->getProgramComment();
    ASSERT_NE (secondComment, "first program's note");
    ASSERT_TRUE (pumpUntil ([&] { return panel->getCommentEditor().getText() == secondComment; }, 2000));

    ASSERT_TRUE (shown.window->focus (panel->getCommentEditor()));
    panel->getCommentEditor().moveCaretToEnd();
    shown.window->typeText ("!");
    pumpPending();
    EXPECT_EQ (processor->getProgramComment(), secondComment + "!");
}

// Guards against the panel being laid out for the desktop view on the
// compact one (1752 wide on a 568-wide view, its close button off screen).
TEST (InfoPanel, LaidOutFromTheCompactView)
{
    auto processor = makeProcessor();
    processor->setMobileEditor (true);
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    editor->showInfo (true);
    auto* panel = editor->getInfoPanel();
    ASSERT_NE (panel, nullptr);
    const auto view = editor->getCurrentView()->getLocalBounds();
    EXPECT_EQ (panel->getWidth(), 568);
    EXPECT_TRUE (view.contains (panel->getBounds()));
    for (juce::Component* c : { (juce::Component*) &panel->getCloseButton(), (juce::Component*) &panel->getCommentEditor(),
                                (juce::Component*) &panel->getTitleLabel() })
        EXPECT_TRUE (panel->getLocalBounds().contains (c->getBounds())) << c->getBounds().toString();
    savePng (*editor->getCurrentView(), "info-panel-compact");
}
