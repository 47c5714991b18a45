// The standalone program's window under a window manager, driven by the real
// pointer of the test's X server: after a size change, a menu choice, a file
// dialog or another window going away, what the screen shows comes to match a
// fresh paint of the editor (its own snapshot) at once, without the mouse
// moving. Each step is made hard the way a busy program makes it: events the
// window system sends meanwhile are read into Xlib's queue along with a reply
// the program waits for, and nothing else comes to wake it.
#include "gui/GuiFixture.h"
#include "gui/RealScreen.h"

#include "gui/editor/ZalAudioProcessorEditor.h"
#include "standalone/StandaloneWindow.h"

using namespace guitest;

// The standalone program's holder builds its processor here, as in the program.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZalAudioProcessor();
}

namespace
{
constexpr int settleBoundMs = 5000;
// Only against a hang: the window system's events come within milliseconds.
constexpr int eventBoundMs = 10000;

struct StandaloneOnScreen
{
    StandaloneOnScreen()
    {
        // An installed plug-in: no installation question over the view.
        testHome().getChildFile (".vst3/ZAL3.vst3").createDirectory();
        testHome().setAsCurrentWorkingDirectory();
        window.reset (zal::standalone::createWindow ("ZAL3", app.settings.get()));
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        pumpUntil ([this] { return window->getPeer() != nullptr; });
        processor = dynamic_cast<ZalAudioProcessor*> (window->getPluginHolder()->processor.get());
        if (processor == nullptr || ! pumpUntil ([this] { return processor->isLoadingFinished(); }, 600000))
            return;
        editor = dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor());
        pumpUntil ([] { return false; }, 500);
        window->addComponentListener (&readOnResize);
    }

    ~StandaloneOnScreen()
    {
        window->removeComponentListener (&readOnResize);
        screen.park();
        juce::PopupMenu::dismissAllActiveMenus();
        zal::standalone::closeWindow (window);
    }

    juce::Point<int> screenCentreOf (juce::Component& c) const
    {
        return c.localAreaToGlobal (c.getLocalBounds()).getCentre();
    }

    // The editor's pixels on the screen against its own fresh paint, until
    // they match or the bound passes; the screenshot is kept as a PNG.
    bool showsTheTruth (const juce::String& name)
    {
        int differing = -1;
        juce::Image shown, painted;
        auto lastCheck = juce::Time::getMillisecondCounter() - 1000;
        const bool matched = pumpUntil (
            [&] {
                // A check takes a while: every 100 ms is plenty.
                if (juce::Time::getMillisecondCounter() - lastCheck < 100)
                    return false;
                lastCheck = juce::Time::getMillisecondCounter();
                shown = screen.capture (editor->getScreenBounds());
                painted = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                differing = differingPixels (shown, painted);
                return differing <= shown.getWidth() * shown.getHeight() / 500;
            },
            settleBoundMs);
        savePng (shown, "redraw-standalone-" + name);
        if (! matched)
        {
            savePng (painted, "redraw-standalone-" + name + "-expected");
            ADD_FAILURE() << name << ": " << differing << " pixels of the window still differ from the view after "
                          << settleBoundMs << " ms";
        }
        return matched;
    }

    // Reads, from inside the window's next resize (while the program is busy
    // with it, before its events can be dispatched), until the window system
    // has sent the resize's events: they then wait in Xlib's queue. `found`
    // says whether any came, so a step that tested nothing fails.
    struct ReadOnResize : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (armed && wasResized)
            {
                armed = false;
                found = readWindowEventsEarly (eventBoundMs);
            }
        }
        bool armed = false, found = false;
    } readOnResize;

    void readEarlyAtNextResize()
    {
        readOnResize.armed = true;
        readOnResize.found = false;
    }

    // Waits until the window manager has given the window its new width.
    bool windowReachesWidth (int width)
    {
        return pumpUntil ([&] { return screen.windowBounds (window->getPeer()->getNativeHandle()).getWidth() == width; });
    }

    // The open menu of a combo box with `items` items.
    static juce::Component* openMenu (int items)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->isShowing() && c->getNumChildComponents() == items
                                                    && dynamic_cast<juce::ResizableWindow*> (c) == nullptr)
                return c;
        return nullptr;
    }

    // Picks an item of a combo box with the pointer: the box opens its menu
    // on the press, the item takes the release.
    bool choose (juce::ComboBox& box, int itemIndex)
    {
        screen.click (screenCentreOf (box));
        juce::Component* menu = nullptr;
        if (! pumpUntil ([&] { return (menu = openMenu (box.getNumItems())) != nullptr; }, 3000))
            return false;
        pumpUntil ([] { return false; }, 200);
        screen.click (screenCentreOf (*menu->getChildComponent (itemIndex)));
        // The release read with a reply before it is dispatched.
        if (! readWindowEventsEarly (eventBoundMs))
            return false;
        return pumpUntil ([&] { return openMenu (box.getNumItems()) == nullptr; }, 3000);
    }

    static juce::FileChooserDialogBox* fileDialog()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
                return box;
        return nullptr;
    }

    // Presses a dialog's button (Save, Open) with the pointer.
    bool press (const juce::String& buttonText)
    {
        juce::FileChooserDialogBox* dialog = nullptr;
        if (! pumpUntil ([&] { return (dialog = fileDialog()) != nullptr; }, 5000))
            return false;
        pumpUntil ([] { return false; }, 300);
        auto* button = findButton (*dialog, buttonText);
        if (button == nullptr || ! button->isEnabled())
            return false;
        screen.click (screenCentreOf (*button));
        // The release read with a reply before it is dispatched.
        if (! readWindowEventsEarly (eventBoundMs))
            return false;
        return pumpUntil ([] { return fileDialog() == nullptr; }, 3000);
    }

    static juce::Button* findButton (juce::Component& root, const juce::String& text)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
                return b;
            if (auto* b = findButton (*child, text))
                return b;
        }
        return nullptr;
    }

    static juce::ComboBox* findBox (juce::Component& root, const std::function<bool (juce::ComboBox&)>& wanted)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && wanted (*box))
                return box;
            if (auto* box = findBox (*child, wanted))
                return box;
        }
        return nullptr;
    }

    juce::ComboBox* viewSizeBox() const
    {
        auto* page = editor->getSettingsPage();
        return page == nullptr ? nullptr
                               : findBox (*page, [] (juce::ComboBox& b) { return b.getItemText (4) == "Huge"; });
    }

    StandaloneProperties app { "WindowRedrawTest" };
    RealScreen screen;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    ZalAudioProcessor* processor = nullptr;
    ZalAudioProcessorEditor* editor = nullptr;
};
} // namespace

// Guards against a window that stays white outside its old area after the
// View Size grows (for more than 20 s, until the mouse moved), or keeps the
// bigger picture's parts after it shrinks: the resize's Expose and
// ConfigureNotify sat in Xlib's queue.
TEST (WindowRedraw, ViewSizeGrowsAndShrinks)
{
    StandaloneOnScreen s;
    ASSERT_TRUE (s.screen.isOpen());
    ASSERT_NE (s.editor, nullptr);
    s.editor->showSettings (true);
    ASSERT_NE (s.viewSizeBox(), nullptr);
    ASSERT_TRUE (s.showsTheTruth ("settings"));

    const struct
    {
        int item;
        int width, height;
        const char* name;
    } steps[] = { { 0, 876, 480, "tiny" }, { 4, 1460, 800, "huge-from-tiny" },
                  { 1, 1168, 640, "small" }, { 3, 1401, 768, "large-from-small" }, { 0, 876, 480, "tiny-from-large" } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        s.readEarlyAtNextResize();
        ASSERT_TRUE (s.choose (*s.viewSizeBox(), step.item)) << "a click on the box or its menu was not taken";
        ASSERT_TRUE (pumpUntil ([&] { return s.editor->getWidth() == step.width && s.editor->getHeight() == step.height; }));
        ASSERT_TRUE (s.windowReachesWidth (step.width));
        EXPECT_TRUE (s.readOnResize.found) << "no event of the resize was read early: the step tested nothing";
        EXPECT_TRUE (s.showsTheTruth (juce::String ("view-size-") + step.name));
    }
}

// Guards against a drop-down list that stays drawn after a choice (a second
// click then lands on the control underneath).
TEST (WindowRedraw, MenuGoesAfterAChoice)
{
    StandaloneOnScreen s;
    ASSERT_NE (s.editor, nullptr);
    s.editor->showSettings (true);
    auto* breath = StandaloneOnScreen::findBox (*s.editor->getSettingsPage(), [] (juce::ComboBox& b) {
        return b.getText().containsIgnoreCase ("BREATH");
    });
    ASSERT_NE (breath, nullptr);
    const int chosen = breath->getSelectedItemIndex() == 0 ? 1 : 0;
    ASSERT_TRUE (s.choose (*breath, chosen)) << "a click on the box or its menu was not taken";
    EXPECT_EQ (breath->getSelectedItemIndex(), chosen);
    EXPECT_TRUE (s.showsTheTruth ("menu-choice"));
}

// Guards against the file dialog's picture staying over the card after Save
// or Open (at least 15 s), where Cancel cleared it at once.
TEST (WindowRedraw, FileDialogGoesAfterSaveAndOpen)
{
    StandaloneOnScreen s;
    ASSERT_NE (s.editor, nullptr);
    auto* view = s.editor->getCurrentView();
    ASSERT_NE (view, nullptr);

    view->saveProgramToFile();
    ASSERT_TRUE (s.press ("Save")) << "the dialog took no click on Save";
    const auto exported = testHome().getChildFile (MainComponentBase::programFileName (s.processor->getCurrentProgramName()));
    ASSERT_TRUE (pumpUntil ([&] { return exported.existsAsFile(); }));
    EXPECT_TRUE (s.showsTheTruth ("after-save"));

    s.processor->browseForProgramFile();
    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (dialog = StandaloneOnScreen::fileDialog()) != nullptr; }, 5000));
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    browser->setFileName (exported.getFullPathName());
    ASSERT_TRUE (s.press ("Open")) << "the dialog took no click on Open";
    EXPECT_TRUE (s.showsTheTruth ("after-open"));
}

// Guards against the compact layout showing stale or blank areas: after the
// switch from the desktop card, after another window over it goes away (a
// second uncover used to repaint it), and after the switch back (white
// outside the compact area until the mouse moved).
TEST (WindowRedraw, CompactLayoutSwitchAndUncover)
{
    StandaloneOnScreen s;
    ASSERT_NE (s.editor, nullptr);
    s.editor->showSettings (true);
    s.readEarlyAtNextResize();
    s.processor->setMobileEditor (true);
    ASSERT_EQ (s.editor->getCurrentView(), s.editor->getMobileView());
    ASSERT_TRUE (s.windowReachesWidth (ZalAudioProcessorEditor::mobileWidth));
    EXPECT_TRUE (s.readOnResize.found) << "no event of the resize was read early: the step tested nothing";
    EXPECT_TRUE (s.showsTheTruth ("compact"));

    const auto area = s.editor->getScreenBounds();
    s.screen.cover (area.reduced (area.getWidth() / 6, area.getHeight() / 6));
    pumpUntil ([] { return false; }, 200);
    s.screen.uncover();
    EXPECT_TRUE (readWindowEventsEarly (eventBoundMs)) << "the uncover's Expose was not read early";
    EXPECT_TRUE (s.showsTheTruth ("compact-uncovered"));

    s.readEarlyAtNextResize();
    s.processor->setMobileEditor (false);
    ASSERT_EQ (s.editor->getCurrentView(), s.editor->getDesktopView());
    ASSERT_TRUE (s.windowReachesWidth (s.editor->getWidth()));
    EXPECT_TRUE (s.readOnResize.found) << "no event of the resize was read early: the step tested nothing";
    EXPECT_TRUE (s.showsTheTruth ("desktop-again"));
}
