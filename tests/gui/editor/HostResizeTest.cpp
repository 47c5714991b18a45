#include "../GuiFixture.h"

using namespace guitest;

namespace
{
struct Request
{
    bool compact;
    int width, height;         // what the host asks for
    int wantWidth, wantHeight; // what the editor takes; 0: either side as asked, the other in proportion
};

float viewScale (ZalAudioProcessorEditor& editor)
{
    const auto t = editor.getCurrentView()->getTransform();
    EXPECT_FLOAT_EQ (t.mat00, t.mat11) << "the view is scaled unevenly";
    return t.mat00;
}

juce::Point<int> storedSize (const ZalAudioProcessor& processor)
{
    return { processor.getEditorWidth(), processor.getEditorHeight() };
}

// The size of the step the player picked last, in the shown layout.
juce::Point<int> stepSize (const ZalAudioProcessor& processor)
{
    return processor.getMobileEditor() ? EditorLayoutTarget::compactStepSize (processor.getMobileEditorSize())
                                       : EditorLayoutTarget::desktopStepSize (processor.getDesktopEditorSize());
}
} // namespace

// Guards against a host being able to shrink the window below the layout's
// smallest size (the view's text turns illegible and a laptop host shows a
// squashed editor), against a host size that breaks the view's aspect ratio,
// and against a host size not scaling the view or being stored as the
// player's (the stored size stays the picked step's).
TEST (HostResize, HostSizesKeepTheRatioAndStopAtTheSmallestStep)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->isResizable()) << "hosts are not told the editor can be resized";

    const Request requests[] = {
        { false, 1000, 560, 0, 0 }, // a 1366 x 768 laptop's plug-in window
        { false, 500, 300, 876, 480 },   // below the smallest desktop step
        { false, 1, 1, 876, 480 },
        { false, 2628, 1440, 2628, 1440 },
        { false, 876, 480, 876, 480 },
        { true, 400, 200, 568, 320 }, // the compact layout's own smallest size
        { true, 852, 480, 852, 480 },
    };
    for (const auto& r : requests)
    {
        processor->setMobileEditor (r.compact);
        const double viewWidth = r.compact ? 568.0 : 1752.0;
        // As the window system and the VST3 wrapper do: the editor's constrainer decides.
        editor->setBoundsConstrained ({ 0, 0, r.width, r.height });
        const juce::String what = juce::String (r.width) + " x " + juce::String (r.height);
        if (r.wantWidth > 0)
        {
            EXPECT_EQ (editor->getWidth(), r.wantWidth) << what;
            EXPECT_EQ (editor->getHeight(), r.wantHeight) << what;
        }
        else
        {
            EXPECT_TRUE (editor->getWidth() == r.width || editor->getHeight() == r.height)
                << what << " became " << editor->getBounds().toString();
            EXPECT_NEAR (editor->getWidth() / viewWidth * (r.compact ? 320.0 : 960.0), editor->getHeight(), 1.0)
                << what << ": out of proportion";
        }
        EXPECT_FLOAT_EQ (viewScale (*editor), (float) (editor->getWidth() / viewWidth)) << what;
        EXPECT_EQ (storedSize (*processor), stepSize (*processor)) << what << ": a host's size was stored as the player's";
        // The scaled view fills the window.
        const auto shown = editor->getLocalArea (editor->getCurrentView(), editor->getCurrentView()->getLocalBounds());
        EXPECT_LE (std::abs (shown.getWidth() - editor->getWidth()), 1) << what;
        EXPECT_LE (std::abs (shown.getHeight() - editor->getHeight()), 1) << what;
    }
}

// Guards against the player's own drag of the window's corner (a host that
// gives the editor no frame of its own) going below the smallest step or
// leaving the view unscaled.
TEST (HostResize, CornerDragScalesTheViewAndStopsAtTheSmallestStep)
{
    auto processor = makeProcessor();
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    auto* corner = findChild<juce::ResizableCornerComponent> (*editor);
    ASSERT_NE (corner, nullptr) << "the plug-in's editor has no resize corner";
    ASSERT_TRUE (corner->isVisible());
    const juce::Point<int> grip (corner->getWidth() / 2, corner->getHeight() / 2);

    // Dragged far up and left: stops at 876 x 480.
    shown.window->mouseDown (*corner, grip);
    shown.window->mouseMove (*corner, grip - juce::Point<int> (1200, 700), juce::ModifierKeys::leftButtonModifier);
    shown.window->mouseUp (*corner, grip - juce::Point<int> (1200, 700));
    EXPECT_EQ (editor->getWidth(), 876);
    EXPECT_EQ (editor->getHeight(), 480);
    EXPECT_FLOAT_EQ (viewScale (*editor), 0.5f);
    EXPECT_EQ (processor->getEditorWidth(), 876);

    // Then out to about 1000 wide: the view follows, in proportion.
    shown.window->setSize (1400, 900);
    corner = findChild<juce::ResizableCornerComponent> (*editor);
    shown.window->mouseDown (*corner, grip);
    shown.window->mouseMove (*corner, grip + juce::Point<int> (124, 80), juce::ModifierKeys::leftButtonModifier);
    shown.window->mouseUp (*corner, grip + juce::Point<int> (124, 80));
    EXPECT_NEAR (editor->getWidth(), 1000, 24);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1752.0 / 960.0, 0.01);
    EXPECT_FLOAT_EQ (viewScale (*editor), (float) (editor->getWidth() / 1752.0));
    EXPECT_EQ (processor->getEditorWidth(), editor->getWidth());
    EXPECT_EQ (processor->getEditorHeight(), editor->getHeight());
    savePng (*editor, "editor-host-resized-1000");
}

// Guards against a host that sizes the window off the view's proportions
// (Ardour gives a reopened window its last size, and keeps the first size as
// the minimum) cutting off the bottom of the view: the keyboard and the
// compact view's lowest row must stay on screen.
TEST (HostResize, WindowOffTheRatioShowsTheWholeView)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    struct Forced
    {
        bool compact;
        int width, height;
    };
    for (const auto& f : { Forced { false, 1364, 709 }, Forced { true, 876, 480 }, Forced { false, 1000, 700 } })
    {
        processor->setMobileEditor (f.compact);
        editor->setSize (f.width, f.height); // as the host's onSize does, unconstrained
        auto* view = editor->getCurrentView();
        const auto shown = editor->getLocalArea (view, view->getLocalBounds().toFloat());
        const auto what = juce::String (f.width) + " x " + juce::String (f.height);
        EXPECT_LE (shown.getBottom(), (float) f.height + 0.5f) << what << ": the view's bottom is cut off";
        EXPECT_LE (shown.getRight(), (float) f.width + 0.5f) << what;
        EXPECT_TRUE (std::abs (shown.getRight() - (float) f.width) < 1.0f
                     || std::abs (shown.getBottom() - (float) f.height) < 1.0f)
            << what << ": the view does not fill the window in either direction";
        EXPECT_FLOAT_EQ (view->getTransform().mat00, view->getTransform().mat11) << what;
        EXPECT_EQ (storedSize (*processor), stepSize (*processor)) << what << ": a host's size was stored as the player's";
    }
}
