#include "../GuiFixture.h"

#include "gui/editor/LoadingComponent.h"

using namespace guitest;

// Runs in a program of its own, whose HOME has no wave cache, so the tables
// are still being built when the first editor opens. Guards against the
// loading screen not showing while they load, or staying after, and against
// a view deleted while the screen fades out.
TEST (LoadingScreen, ShownOnlyWhileTheTablesLoad)
{
    auto processor = makeProcessor (false, false);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    auto* view = shown.editor->getCurrentView();
    if (processor->isLoadingFinished())
        GTEST_SKIP() << "the tables were ready before the editor opened";

    auto* loading = view->getLoadingScreen();
    ASSERT_NE (loading, nullptr);
    EXPECT_EQ (loading->getParentComponent(), view);
    EXPECT_EQ (loading->getBounds(), view->getLocalBounds());
    savePng (*view, "loading-screen-en");

    ASSERT_TRUE (pumpUntil ([&] { return processor->isLoadingFinished(); }, 600000));
    ASSERT_TRUE (pumpUntil ([&] { return view->getLoadingScreen() == nullptr; }, 2000));
    EXPECT_EQ (findChild<LoadingComponent> (*view), nullptr);

    // The editor closed while the screen fades out: nothing may reach the
    // deleted view afterwards.
    shown.window.reset();
    const auto fadeEnd = juce::Time::getMillisecondCounter() + 800;
    pumpUntil ([&] { return juce::Time::getMillisecondCounter() >= fadeEnd; }, 2000);

    // A view opened once the tables are ready shows none.
    ShownEditor later (*processor);
    EXPECT_EQ (later.editor->getCurrentView()->getLoadingScreen(), nullptr);
}

// Guards against the label and spinner moving from their places, and the
// Japanese message drawing nothing.
TEST (LoadingScreen, LayoutAndJapanese)
{
    auto processor = makeProcessor();
    LoadingComponent english;
    EXPECT_EQ (english.getMessageLabel().getBounds(), juce::Rectangle<int> (16, 72, 608, 56));
    EXPECT_EQ (english.getProgressBar().getBounds(), juce::Rectangle<int> (288, 144, 64, 64));

    useLanguage (*processor, "ja");
    auto editor = openEditor (*processor); // its look-and-feel brings the typeface
    LoadingComponent japanese;
    useLanguage (*processor, "en");
    EXPECT_TRUE (japanese.getMessageLabel().getText().startsWith (juce::String::fromUTF8 ("美しい")));
    // Over the compact view, as a main view lays it.
    juce::Component backdrop;
    backdrop.setSize (1136, 640);
    backdrop.addAndMakeVisible (japanese);
    japanese.setBounds (backdrop.getLocalBounds());
    savePng (backdrop, "loading-screen-ja");
}
