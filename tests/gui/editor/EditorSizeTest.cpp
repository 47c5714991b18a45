#include "../GuiFixture.h"

using namespace guitest;

namespace
{
struct SizeCase
{
    int index;
    int width, height;
};
} // namespace

// Guards against a size step giving the wrong window, or an index outside
// the steps reaching past them.
TEST (EditorSize, EveryDesktopStep)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    for (const auto& c : { SizeCase { 1, 876, 480 }, SizeCase { 2, 1168, 640 }, SizeCase { 3, 1314, 720 },
                           SizeCase { 4, 1401, 768 }, SizeCase { 5, 1460, 800 }, SizeCase { 0, 1460, 800 },
                           SizeCase { 7, 1460, 800 }, SizeCase { -3, 1460, 800 } })
    {
        processor->setDesktopEditorSize (c.index);
        EXPECT_EQ (editor->getWidth(), c.width) << "step " << c.index;
        EXPECT_EQ (editor->getHeight(), c.height) << "step " << c.index;
        EXPECT_EQ (processor->getEditorWidth(), c.width) << "the window size is kept in the options";
        EXPECT_EQ (processor->getEditorHeight(), c.height);
    }
}

// Guards against the compact sizes following the desktop steps, or an
// unknown index doubling the view.
TEST (EditorSize, EveryCompactStep)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    processor->setMobileEditor (true);
    for (const auto& c : { SizeCase { 2, 1136, 640 }, SizeCase { 1, 568, 320 }, SizeCase { 0, 568, 320 },
                           SizeCase { 3, 568, 320 } })
    {
        processor->setMobileEditorSize (c.index);
        EXPECT_EQ (editor->getWidth(), c.width) << "step " << c.index;
        EXPECT_EQ (editor->getHeight(), c.height) << "step " << c.index;
    }
    // A desktop step while the compact layout shows changes nothing.
    processor->setDesktopEditorSize (1);
    EXPECT_EQ (editor->getWidth(), 568);
}

// Guards against a View Size pick equal to the size the editor shows (a host
// that keeps its window at least its first size showed Huge after a pick of
// Tiny) storing nothing: the stored View Size and pixels must both be the
// pick's, and a state saved then must reopen an open editor at the pick.
TEST (EditorSize, APickEqualToTheShownSizeIsStoredWhole)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    const auto stored = [&processor] {
        return std::make_pair (processor->getDesktopEditorSize(),
                               juce::Point<int> (processor->getEditorWidth(), processor->getEditorHeight()));
    };

    processor->setDesktopEditorSize (1);
    editor->setSize (1460, 800); // the host's answer: it keeps Huge
    EXPECT_EQ (stored(), std::make_pair (1, juce::Point<int> (876, 480))) << "the host's size was stored";
    processor->setDesktopEditorSize (5);
    EXPECT_EQ (stored(), std::make_pair (5, juce::Point<int> (1460, 800)));

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setDesktopEditorSize (1);
    ASSERT_EQ (editor->getWidth(), 876);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1460 && editor->getHeight() == 800; }))
        << "the restore asked for " << editor->getWidth() << " x " << editor->getHeight();
    EXPECT_EQ (stored(), std::make_pair (5, juce::Point<int> (1460, 800)));
}

// Guards against a new editor opening at a stale stored size instead of its
// step (the step sizes the window, which stores the size).
TEST (EditorSize, NewEditorOpensAtItsStep)
{
    auto processor = makeProcessor();
    processor->setDesktopEditorSize (3);
    processor->setEditorSize (1000, 1000);
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1314);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (editor->getMainComponent(), editor->getDesktopView());
    EXPECT_EQ (processor->getEditorMainComponent(), editor->getDesktopView());
}

// Guards against the view being stretched unevenly or not following the
// window when the host resizes it, and the host's size being stored as the
// player's.
TEST (EditorSize, DraggedWindowScalesTheViewUniformly)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    editor->setSize (2628, 1440);
    const auto t = editor->getCurrentView()->getTransform();
    EXPECT_FLOAT_EQ (t.mat00, 1.5f);
    EXPECT_FLOAT_EQ (t.mat11, 1.5f);
    EXPECT_EQ (processor->getEditorWidth(), 1460) << "the host's size was stored in place of the player's View Size";
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1752.0 / 960.0);

    processor->setMobileEditor (true);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 568.0 / 320.0);
    EXPECT_FLOAT_EQ (editor->getCurrentView()->getTransform().mat00, 1.0f);
}
