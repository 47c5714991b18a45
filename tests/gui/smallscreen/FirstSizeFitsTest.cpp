// The editor on a laptop's 1366x768 screen, smaller than the largest window
// sizes: it opens at the largest size that fits, in the plug-in and in the
// standalone program's window, and the stored choice stays until the player
// picks a size.
#include "../GuiFixture.h"

#include "standalone/StandaloneWindow.h"

using namespace guitest;

// The standalone program's holder builds its processor here, as in the program.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZalAudioProcessor();
}

namespace
{
juce::Rectangle<int> screenArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

juce::Point<int> room()
{
    return { screenArea().getWidth() - ZalAudioProcessorEditor::frameRoomWidth,
             screenArea().getHeight() - ZalAudioProcessorEditor::frameRoomHeight };
}

// Within the room, in the view's proportions, and no smaller than it must be.
void expectLargestThatFits (const juce::Component& editor, juce::Point<int> view)
{
    EXPECT_LE (editor.getWidth(), room().x);
    EXPECT_LE (editor.getHeight(), room().y);
    EXPECT_TRUE (editor.getWidth() >= room().x - 2 || editor.getHeight() >= room().y - 2)
        << editor.getWidth() << "x" << editor.getHeight() << " leaves room unused";
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), (double) view.x / view.y, 0.005);
}

struct SizeCase
{
    bool compact;
    int step;
    int width, height; // as stored; zero: too large for this screen
};

// The case's layout and step, picked as the player picks them.
void pick (ZalAudioProcessor& processor, const SizeCase& c)
{
    processor.setMobileEditor (c.compact);
    if (c.compact)
        processor.setMobileEditorSize (c.step);
    else
        processor.setDesktopEditorSize (c.step);
}

// At the case's size when that fits, else the largest that fits.
void expectShownAt (const juce::Component& editor, const SizeCase& c)
{
    if (c.width <= room().x && c.height <= room().y)
    {
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
    }
    else
        expectLargestThatFits (editor, c.compact ? juce::Point<int> (568, 320) : juce::Point<int> (1752, 960));
}
} // namespace

// Guards against an editor that opens larger than the screen (a host keeps
// its first size as the minimum: the player cannot see it whole), a fitted
// size that distorts the view, one that shrinks sizes that fit, and a fit
// that overwrites the stored choice.
TEST (FirstSizeFits, StoredSizesOnASmallScreen)
{
    ASSERT_EQ (screenArea().getWidth(), 1366) << "the test's own screen";
    ASSERT_EQ (screenArea().getHeight(), 768);
    for (const auto& c : { SizeCase { false, 5, 1460, 800 }, SizeCase { false, 4, 1401, 768 },
                           SizeCase { false, 2, 1168, 640 }, SizeCase { true, 2, 1136, 640 },
                           SizeCase { true, 1, 568, 320 } })
    {
        SCOPED_TRACE ((c.compact ? "compact step " : "desktop step ") + juce::String (c.step));
        auto processor = makeProcessor();
        pick (*processor, c);
        for (int opening = 0; opening < 2; ++opening)
        {
            ShownEditor shown (*processor);
            ASSERT_NE (shown.editor, nullptr);
            expectShownAt (*shown.editor, c);
            // A host that sets the window to the editor's size changes no choice.
            shown.window->setSize (shown.editor->getWidth(), shown.editor->getHeight());
            shown.editor->setSize (shown.editor->getWidth(), shown.editor->getHeight());
            pumpUntil ([] { return false; }, 250);
            EXPECT_EQ (processor->getEditorWidth(), c.width) << "opening " << opening;
            EXPECT_EQ (processor->getEditorHeight(), c.height);
            EXPECT_EQ (c.compact ? processor->getMobileEditorSize() : processor->getDesktopEditorSize(), c.step);
        }
    }
}

// Guards against a pick that asks the host for more than the screen (in
// Ardour on 1366x768: 1314x754 for Medium, 1460x834 for Huge), one that
// shrinks a size that fits, and a pick that is not stored as the player's.
TEST (FirstSizeFits, PicksFitTheScreenAndAreStored)
{
    // Every size the editor takes is one it asks its host for.
    struct AskedSizes : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool resized) override
        {
            if (resized)
                largest = { juce::jmax (largest.x, c.getWidth()), juce::jmax (largest.y, c.getHeight()) };
        }
        juce::Point<int> largest;
    };
    auto processor = makeProcessor();
    processor->setMobileEditor (false);
    processor->setDesktopEditorSize (1);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    AskedSizes asked;
    shown.editor->addComponentListener (&asked);
    juce::Point<int> fittedDesktop;
    for (const auto& c : { SizeCase { false, 2, 1168, 640 }, SizeCase { false, 3, 1314, 720 },
                           SizeCase { false, 4, 1401, 768 }, SizeCase { false, 5, 1460, 800 },
                           SizeCase { false, 1, 876, 480 }, SizeCase { false, 5, 1460, 800 },
                           SizeCase { true, 2, 1136, 640 }, SizeCase { true, 1, 568, 320 } })
    {
        SCOPED_TRACE ((c.compact ? "compact step " : "desktop step ") + juce::String (c.step));
        pick (*processor, c);
        expectShownAt (*shown.editor, c);
        if (! c.compact && (c.width > room().x || c.height > room().y))
        {
            const juce::Point<int> size (shown.editor->getWidth(), shown.editor->getHeight());
            if (fittedDesktop.x == 0)
                fittedDesktop = size;
            EXPECT_EQ (size, fittedDesktop) << "every desktop step too large comes to the one largest size";
        }
        EXPECT_LE (asked.largest.x, room().x) << "asked the host for more than the screen";
        EXPECT_LE (asked.largest.y, room().y);
        EXPECT_EQ (processor->getEditorWidth(), c.width) << "the pick is the player's";
        EXPECT_EQ (processor->getEditorHeight(), c.height);
        if (! c.compact && c.step == 5)
            savePng (*shown.editor, "small-screen-huge-pick");
    }
    shown.editor->removeComponentListener (&asked);
}

// Guards against a restored state (which brings its window size) reopening
// past the screen, and against a fit that overwrites the player's pick.
TEST (FirstSizeFits, RestoresFit)
{
    auto processor = makeProcessor();
    processor->setMobileEditor (false);
    processor->setDesktopEditorSize (5);
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    expectLargestThatFits (*editor, { 1752, 960 });
    // A host's saved state holds the stored window size.
    juce::MemoryBlock hugeState;
    processor->getStateInformation (hugeState);
    EXPECT_EQ (processor->getEditorWidth(), 1460);

    processor->setDesktopEditorSize (2);
    processor->setStateInformation (hugeState.getData(), (int) hugeState.getSize());
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() <= room().x && editor->getWidth() > 1168; }, 5000));
    expectLargestThatFits (*editor, { 1752, 960 });
    EXPECT_EQ (processor->getEditorWidth(), 1460) << "the restored choice stays";
    EXPECT_EQ (processor->getDesktopEditorSize(), 5);
}

// Guards against the standalone program's window opening past the screen.
TEST (FirstSizeFits, StandaloneWindow)
{
    StandaloneProperties properties ("FirstSizeFitsTest");
    {
        std::unique_ptr<juce::StandaloneFilterWindow> window (
            zal::standalone::createWindow ("ZAL3", properties.settings.get()));
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr; }));
        auto* processor = dynamic_cast<ZalAudioProcessor*> (window->getPluginHolder()->processor.get());
        ASSERT_NE (processor, nullptr);
        auto* editor = dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor->getDesktopEditorSize(), 5);
        expectLargestThatFits (*editor, { 1752, 960 });
        EXPECT_TRUE (screenArea().contains (window->getScreenBounds())) << window->getScreenBounds().toString();
        EXPECT_EQ (processor->getEditorWidth(), 1460);
        EXPECT_TRUE (waitUntilViewShowsProgram (*editor));
        savePng (render (*window), "standalone-small-screen");
        window.reset();
    }
}
