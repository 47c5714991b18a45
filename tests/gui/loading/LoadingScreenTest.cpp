#include "../GuiFixture.h"

#include "engine/WaveCacheFile.h"
#include "engine/ZalCore.h"
#include "gui/editor/LoadingComponent.h"
#include "gui/editor/ZalAlertComponent.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace guitest;

namespace
{
// The wave cache as a pipe: a start's cache load opens it and waits there
// until fill() hands it the shared test cache's bytes (and puts a link to
// that cache at the path, so the load's length check sees the real file).
// Filled at the latest when it goes, before the processor, so the loading
// thread always ends.
struct PipedWaveCache
{
    juce::File path = WaveCacheFile::defaultLocation();
    juce::File source;
    bool filled = false;

    explicit PipedWaveCache (const juce::File& cacheToHandOver) : source (cacheToHandOver)
    {
        path.deleteFile();
        path.getParentDirectory().createDirectory();
        made = ::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    // The link stays: later tests load the tables from it.
    ~PipedWaveCache() { fill(); }

    void fill()
    {
        if (filled || ! made)
            return;
        filled = true;
        // The load opens its end; a load that never comes leaves no writer waiting.
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        int fd = -1;
        while ((fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0
               && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);
        if (fd >= 0)
            ::fcntl (fd, F_SETFL, 0);
        const auto link = path.getSiblingFile ("wavecache.link");
        link.deleteFile();
        source.createSymbolicLink (link, true);
        ::rename (link.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8());
        const auto previous = std::signal (SIGPIPE, SIG_IGN); // a load that gives up closes its end
        juce::FileInputStream in (source);
        char buffer[1 << 16];
        bool writing = fd >= 0;
        for (int n; writing && (n = in.read (buffer, (int) sizeof (buffer))) > 0;)
            for (int done = 0; writing && done < n;)
            {
                const auto w = ::write (fd, buffer + done, (size_t) (n - done));
                writing = w > 0;
                done += writing ? (int) w : 0;
            }
        if (fd >= 0)
            ::close (fd);
        std::signal (SIGPIPE, previous);
    }

    bool made = false;
};
} // namespace

// Runs in a program of its own, whose HOME has no wave cache, so the tables
// are still being generated when the first editor opens: the standalone
// program's first start. Guards against the loading screen not showing while
// they are generated (at any moment until they are done) or staying after,
// against the one-time set-up message not showing while they are generated,
// against the plug-in install question covering that message (it waits until
// the screen has gone, then comes), and against a view deleted while the
// screen fades out.
TEST (LoadingScreen, ShownOnlyWhileTheTablesLoad)
{
    WaveCacheFile::defaultLocation().deleteFile();
    StandaloneProperties app ("LoadingScreenTest");
    auto processor = makeProcessor (true, false);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    auto* view = shown.editor->getCurrentView();
    if (processor->isLoadingFinished())
        GTEST_SKIP() << "the tables were ready before the editor opened";

    auto* loading = view->getLoadingScreen();
    ASSERT_NE (loading, nullptr);
    EXPECT_EQ (loading->getParentComponent(), view);
    EXPECT_EQ (loading->getBounds(), view->getLocalBounds());
    ASSERT_TRUE (pumpUntil ([&] { return view->getLoadingScreen() == nullptr || loading->getMessageLabel().isVisible(); },
                            600000));
    ASSERT_EQ (view->getLoadingScreen(), loading) << "the tables were generated without the one-time set-up message";
    savePng (*view, "loading-screen-en");

    // Up at every turn of the message loop until the tables are done: never
    // gone, hidden or replaced for a moment in between.
    int turnsWithoutIt = 0, turnsWithTheQuestion = 0;
    ASSERT_TRUE (pumpUntil ([&] {
        if (processor->isLoadingFinished())
            return true;
        if (view->getLoadingScreen() != loading || ! loading->isShowing() || loading->getBounds() != view->getLocalBounds())
            ++turnsWithoutIt;
        if (findChild<ZalAlertComponent> (*view) != nullptr)
            ++turnsWithTheQuestion;
        return false;
    }, 600000));
    EXPECT_EQ (turnsWithoutIt, 0) << "the screen went while the tables were generated";
    EXPECT_EQ (turnsWithTheQuestion, 0) << "the install question covered the one-time set-up message";
    ASSERT_TRUE (pumpUntil ([&] { return view->getLoadingScreen() == nullptr; }, 2000));
    EXPECT_EQ (findChild<LoadingComponent> (*view), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return findChild<ZalAlertComponent> (*view) != nullptr; }, 2000))
        << "no install question once the screen had gone";

    // The editor closed while the screen fades out: nothing may reach the
    // deleted view afterwards.
    shown.window.reset();
    const auto fadeEnd = juce::Time::getMillisecondCounter() + 800;
    pumpUntil ([&] { return juce::Time::getMillisecondCounter() >= fadeEnd; }, 2000);

    // A view opened once the tables are ready shows none.
    ShownEditor later (*processor);
    EXPECT_EQ (later.editor->getCurrentView()->getLoadingScreen(), nullptr);
}

// Guards against the one-time set-up message showing while the tables load
// from the cache (for a moment at a start with the cache present): the load
// waits in a piped cache until the view's timer has looked many times.
TEST (LoadingScreen, ACacheLoadShowsNoOneTimeSetupMessage)
{
    const char* sharedHome = std::getenv ("ZAL_TEST_HOME");
    const auto shared = juce::File (sharedHome != nullptr ? sharedHome : "/nonexistent").getChildFile (".config/ZAL/wavecache.dat");
    if (! shared.existsAsFile())
        GTEST_SKIP() << "no shared wave cache at " << shared.getFullPathName();
    ASSERT_FALSE (ZalCore::wavesReady()) << "another processor still holds the tables";

    // The pipe is there before the processor starts loading and filled before it goes.
    std::unique_ptr<ZalAudioProcessor> processor;
    PipedWaveCache cache (shared);
    ASSERT_TRUE (cache.made);
    processor = makeProcessor (false, false);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    auto* view = shown.editor->getCurrentView();
    auto* loading = view->getLoadingScreen();
    ASSERT_NE (loading, nullptr) << "the load does not wait in the pipe";

    ASSERT_TRUE (pumpPastTimersDueWithin (300));
    EXPECT_EQ (view->getLoadingScreen(), loading);
    EXPECT_FALSE (loading->getMessageLabel().isVisible()) << "while the cache is opened";
    savePng (*view, "loading-screen-from-cache");

    cache.fill();
    bool messageShown = false;
    ASSERT_TRUE (pumpUntil ([&] {
        if (view->getLoadingScreen() != nullptr)
            messageShown = messageShown || loading->getMessageLabel().isVisible();
        return view->getLoadingScreen() == nullptr;
    }, 120000));
    EXPECT_FALSE (messageShown) << "while the cache is read";
    EXPECT_TRUE (ZalCore::wavesReady());
}

// Guards against the install question opening over the loading screen (at
// the editor's first tick, 100 ms after it opens): at a first start it hid
// the message that asks the player not to close the program. The load waits
// in a piped cache while the editor's timer looks many times: no question;
// once the tables are in and the screen has gone (faded out, no picture of
// it fading under the question), it comes.
TEST (LoadingScreen, TheInstallQuestionWaitsUntilTheScreenHasGone)
{
    const char* sharedHome = std::getenv ("ZAL_TEST_HOME");
    const auto shared = juce::File (sharedHome != nullptr ? sharedHome : "/nonexistent").getChildFile (".config/ZAL/wavecache.dat");
    if (! shared.existsAsFile())
        GTEST_SKIP() << "no shared wave cache at " << shared.getFullPathName();
    ASSERT_FALSE (ZalCore::wavesReady()) << "another processor still holds the tables";

    StandaloneProperties app ("LoadingInstallQuestion");
    std::unique_ptr<ZalAudioProcessor> processor;
    PipedWaveCache cache (shared);
    ASSERT_TRUE (cache.made);
    processor = makeProcessor (true, false);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    auto* view = shown.editor->getCurrentView();
    ASSERT_NE (view->getLoadingScreen(), nullptr) << "the load does not wait in the pipe";
    ASSERT_TRUE (pumpPastTimersDueWithin (1000));
    EXPECT_NE (view->getLoadingScreen(), nullptr);
    EXPECT_EQ (findChild<ZalAlertComponent> (*view), nullptr) << "the question opened over the loading screen";

    cache.fill();
    bool overTheScreen = false;
    ASSERT_TRUE (pumpUntil ([&] {
        const bool asked = findChild<ZalAlertComponent> (*view) != nullptr;
        // The screen, or a picture of it that still fades out.
        overTheScreen = overTheScreen
                     || (asked && (view->getLoadingScreen() != nullptr || juce::Desktop::getInstance().getAnimator().isAnimating()));
        return asked;
    }, 120000)) << "no install question after the loading";
    EXPECT_FALSE (overTheScreen) << "the question came over the loading screen";
    savePng (*view, "loading-then-install-question");
    findChild<ZalAlertComponent> (*view)->finish (2);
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
    japanese.showOneTimeSetup (true);
    useLanguage (*processor, "en");
    EXPECT_TRUE (japanese.getMessageLabel().getText().startsWith (juce::String::fromUTF8 ("美しい")));
    // Over the compact view, as a main view lays it.
    juce::Component backdrop;
    backdrop.setSize (1136, 640);
    backdrop.addAndMakeVisible (japanese);
    japanese.setBounds (backdrop.getLocalBounds());
    savePng (backdrop, "loading-screen-ja");
}
