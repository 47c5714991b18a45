#include "../GuiFixture.h"
#include "../views/ViewTestSupport.h"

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
// compact one (1752 wide on a 568-wide view, its close button off screen),
// and against a strip of the compact view left open under it whose LIVE
// VIEW button still opens the live view over the panel.
TEST (InfoPanel, CoversTheWholeCompactView)
{
    auto processor = makeProcessor();
    processor->setMobileEditor (true);
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    auto* view = editor->getCurrentView();
    auto* liveButton = viewtest::findText (*view, "LIVE VIEW");
    ASSERT_NE (liveButton, nullptr);

    editor->showInfo (true);
    auto* panel = editor->getInfoPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), view->getLocalBounds());
    for (juce::Component* c : { (juce::Component*) &panel->getCloseButton(), (juce::Component*) &panel->getCommentEditor(),
                                (juce::Component*) &panel->getTitleLabel() })
        EXPECT_TRUE (panel->getLocalBounds().contains (c->getBounds())) << c->getBounds().toString();
    savePng (*view, "info-panel-compact");

    // The button's lowest pixels, where the old strip showed it.
    shown.window->click (*liveButton, { liveButton->getWidth() / 2, liveButton->getHeight() - 2 });
    pumpPending();
    EXPECT_EQ (view->getLiveView(), nullptr) << "a click on the panel reaches nothing under it";
    EXPECT_EQ (editor->getInfoPanel(), panel);
}
