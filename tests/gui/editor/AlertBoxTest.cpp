#include "../GuiFixture.h"

#include "gui/editor/ZalAlertComponent.h"

using namespace guitest;

namespace
{
struct Answer
{
    int result = 0;
    bool toggled = false;
    int calls = 0;
};

ZalAlertComponent* ask (juce::Component& parent, Answer& answer, const juce::String& toggleText = "Do not show this again")
{
    return ZalAlertComponent::show (&parent, "Title", "Message", toggleText, [&answer] (int r, bool t) {
        answer.result = r;
        answer.toggled = t;
        ++answer.calls;
    });
}
} // namespace

// Guards against the keys answering the wrong button or dropping the check
// box state, and against an answer arriving twice.
TEST (AlertBox, KeysAndAnswers)
{
    TestWindow window (800, 600);
    auto* parent = new juce::Component();
    window.addAndMakeVisible (parent);
    parent->setBounds (window.getLocalBounds());

    struct Case
    {
        juce::KeyPress key;
        bool tick;
        int result;
    };
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::returnKey), false, 1 },
        { juce::KeyPress (juce::KeyPress::spaceKey), false, 1 },
        { juce::KeyPress (juce::KeyPress::escapeKey), true, 2 },
        { juce::KeyPress (juce::KeyPress::escapeKey), false, 2 },
    };
    for (const auto& c : cases)
    {
        Answer answer;
        auto* alert = ask (*parent, answer);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getHighlightedButton(), 1) << "\"Yes\" is highlighted";
        EXPECT_EQ (alert->getBounds(), parent->getLocalBounds());
        if (c.tick)
            window.click (alert->getToggleButton());
        ASSERT_TRUE (window.focus (*alert));
        window.press (c.key);
        EXPECT_EQ (answer.calls, 1);
        EXPECT_EQ (answer.result, c.result) << c.key.getTextDescription();
        EXPECT_EQ (answer.toggled, c.tick);
        EXPECT_EQ (parent->getNumChildComponents(), 0) << "the alert removed itself";
    }

    // Right moves the highlight with wrap-around; Return answers it.
    Answer answer;
    auto* alert = ask (*parent, answer);
    ASSERT_TRUE (window.focus (*alert));
    window.press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (alert->getHighlightedButton(), 2);
    window.press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (alert->getHighlightedButton(), 1);
    window.press (juce::KeyPress (juce::KeyPress::leftKey));
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (answer.result, 2);

    // Ticking the box, then "Yes" with the mouse.
    Answer clicked;
    alert = ask (*parent, clicked);
    window.click (alert->getToggleButton());
    EXPECT_EQ (clicked.calls, 0) << "the check box answers nothing";
    window.click (alert->getButton (1));
    EXPECT_EQ (clicked.calls, 1);
    EXPECT_EQ (clicked.result, 1);
    EXPECT_TRUE (clicked.toggled);
}

// Guards against an empty toggle text leaving an empty check box, or the
// buttons moving when it is hidden.
TEST (AlertBox, NoCheckBoxKeepsTheLayout)
{
    juce::Component parent;
    parent.setSize (800, 600);
    Answer withBox, without;
    auto* a = ask (parent, withBox);
    const auto yes = a->getButton (1).getBounds();
    const auto no = a->getButton (2).getBounds();
    EXPECT_TRUE (a->getToggleButton().isVisible());
    EXPECT_EQ (yes, juce::Rectangle<int> (260, 348, 120, 24));
    EXPECT_EQ (no, juce::Rectangle<int> (420, 348, 120, 24));
    EXPECT_FALSE (a->getButton (3).isVisible());
    a->finish (2);

    auto* b = ask (parent, without, {});
    EXPECT_FALSE (b->getToggleButton().isVisible());
    EXPECT_EQ (b->getButton (1).getBounds(), yes);
    EXPECT_EQ (b->getButton (2).getBounds(), no);
    b->finish (1);
    EXPECT_EQ (without.result, 1);
}

// Guards against an open alert outliving the view it covers (a host closing
// the editor) and answering into a dead object.
TEST (AlertBox, GoesWithItsParent)
{
    Answer answer;
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (800, 600);
    ask (*parent, answer);
    parent.reset();
    pumpPending();
    EXPECT_EQ (answer.calls, 0);
}
