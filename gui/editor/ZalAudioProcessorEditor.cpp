#include "gui/editor/ZalAudioProcessorEditor.h"

#include "gui/editor/MacInfoComponent.h"
#include "gui/editor/PageFactory.h"
#include "gui/editor/ZalAlertComponent.h"

ZalAudioProcessorEditor::ZalAudioProcessorEditor (ZalAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (&p)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());
    // Fonts resolved while another look-and-feel was the default are cached
    // with its typeface: Japanese would draw as boxes.
    juce::Typeface::clearTypefaceCache();

    // A size left for an editor that has closed since is not this one's.
    audioProcessor->takePendingEditorSize();

    if (auto* settings = audioProcessor->getAppUserSettings())
        pluginDownloadWarning = settings->getBoolValue ("PluginDownloadWarning", true);

    sizeStoredAtOpening = { audioProcessor->getEditorWidth(), audioProcessor->getEditorHeight() };
    // A new editor opens at the stored step, and keeps that size.
    showMainComponent (! audioProcessor->getMobileEditor());
    audioProcessor->keepStepAsEditorSize();
    fitToDisplay();

    const bool corner = processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone
                     && processor.wrapperType != juce::AudioProcessor::wrapperType_AudioUnitv3;
    setResizable (true, corner);
    applyAspectRatio();
    startTimer (100);
}

ZalAudioProcessorEditor::~ZalAudioProcessorEditor()
{
    stopTimer();
    desktopProgramList.reset();
    settingsPage.reset();
    infoPanel.reset();
    mobileProgramList.reset();
    desktopView.reset();
    mobileView.reset();
    currentView = nullptr;
    // The shared look-and-feel stays while another editor is open; the
    // platform's weak default lapses with the last one.
}

void ZalAudioProcessorEditor::applyAspectRatio()
{
    if (currentView == nullptr)
        return;
    const double ratio = currentView->getHeight() > 0 ? (double) currentView->getWidth() / currentView->getHeight() : 0.0;
    if (auto* c = getConstrainer())
    {
        c->setFixedAspectRatio (ratio > 0.0 ? ratio : 0.0);
        // A host that drags the window stops at the layout's smallest step:
        // below it the view's text is no longer legible.
        const auto smallest = smallestSizeOf (*currentView);
        c->setMinimumSize (smallest.x, smallest.y);
    }
}

juce::Point<int> ZalAudioProcessorEditor::smallestSizeOf (const juce::Component& view) const
{
    if (&view == desktopView.get())
        return { view.getWidth() / 2, view.getHeight() / 2 };
    return { view.getWidth(), view.getHeight() };
}

//==============================================================================
void ZalAudioProcessorEditor::showMainComponent (bool desktop)
{
    auto& shown = desktop ? desktopView : mobileView;
    auto& other = desktop ? mobileView : desktopView;
    if (shown == nullptr)
        shown = desktop ? zal::pages::createDesktopView (*audioProcessor) : zal::pages::createMobileView (*audioProcessor);
    if (shown == nullptr)
        return;
    shown->setVisible (true);
    addChildComponent (*shown);
    shown->toFront (false);
    currentView = shown.get();
    if (other != nullptr)
        removeChildComponent (other.get());

    if (desktop)
        setDesktopViewSize (audioProcessor->getDesktopEditorSize());
    else
        setMobileViewSize (audioProcessor->getMobileEditorSize());
    fitToDisplay();
    // The same size as before still needs the new view scaled.
    const juce::ScopedValueSetter<bool> own (sizingItself, true);
    resized();
}

void ZalAudioProcessorEditor::setMobileViewSize (int sizeIndex)
{
    if (mobileView == nullptr || ! audioProcessor->getMobileEditor() || currentView != mobileView.get())
        return;
    applyAspectRatio();
    askForFittedSize (compactStepSize (sizeIndex));
}

void ZalAudioProcessorEditor::setDesktopViewSize (int sizeIndex)
{
    if (desktopView == nullptr || audioProcessor->getMobileEditor() || currentView != desktopView.get())
        return;
    applyAspectRatio();
    askForFittedSize (desktopStepSize (sizeIndex));
}

void ZalAudioProcessorEditor::askForSize (int width, int height)
{
    // The same size asks the host nothing.
    if (width == getWidth() && height == getHeight())
        return;
    {
        const juce::ScopedValueSetter<bool> own (sizingItself, true);
        setSize (width, height);
    }
    askedSize = { width, height };
    awaitingHostAnswer = true;
    ticksSinceAsked = 0;
    askedAgain = false;
}

bool ZalAudioProcessorEditor::isPlayersOwnResize() const
{
    if (sizingItself || processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
        return false;
    // The program's window has no host: its frame is the player's.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        return true;
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child); corner != nullptr && corner->isMouseButtonDown())
            return true;
    return false;
}

juce::Point<int> ZalAudioProcessorEditor::sizeThatFits (juce::Point<int> wanted, juce::Point<int> view,
                                                         juce::Rectangle<int> area, juce::Point<int> smallest)
{
    const int roomWidth = area.getWidth() - frameRoomWidth;
    const int roomHeight = area.getHeight() - frameRoomHeight;
    if (wanted.x <= 0 || wanted.y <= 0 || roomWidth <= 0 || roomHeight <= 0
        || (wanted.x <= roomWidth && wanted.y <= roomHeight))
        return wanted;
    const auto shape = view.x > 0 && view.y > 0 ? view : wanted;
    // The height follows the width, rounded as a fixed-ratio constrainer
    // rounds it, so the proportions stay the view's.
    const auto heightOf = [shape] (int w) { return juce::roundToInt ((double) w * shape.y / shape.x); };
    int width = (int) juce::jmin ((double) roomWidth, (double) roomHeight * shape.x / shape.y);
    while (width > 0 && heightOf (width) > roomHeight)
        --width;
    if (width < smallest.x || heightOf (width) < smallest.y)
        return smallest;
    return { width, heightOf (width) };
}

juce::Rectangle<int> ZalAudioProcessorEditor::displayUserArea() const
{
    auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    // A window on the desktop is held by its own display; a new one opens on the main display.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
        display = displays.getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

void ZalAudioProcessorEditor::fitToDisplay()
{
    const juce::Point<int> current (getWidth(), getHeight());
    if (currentView != nullptr && sizeThatFits (current, {}, displayUserArea(), smallestSizeOf (*currentView)) != current)
        askForFittedSize (current);
}

void ZalAudioProcessorEditor::askForFittedSize (juce::Point<int> wanted)
{
    const auto fitted = currentView != nullptr ? sizeThatFits (wanted, { currentView->getWidth(), currentView->getHeight() },
                                                               displayUserArea(), smallestSizeOf (*currentView))
                                               : wanted;
    fittedSize = fitted != wanted ? fitted : juce::Point<int>();
    askForSize (fitted.x, fitted.y);
}

void ZalAudioProcessorEditor::setPendingSize (int width, int height)
{
    audioProcessor->setPendingEditorSize (width, height);
}

//==============================================================================
void ZalAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void ZalAudioProcessorEditor::resized()
{
    // The stored size is the player's alone: a pick stores its step (the
    // processor does), and the size the player drags the editor to is stored
    // here. A host's own sizes (a window kept at least its first size, 1 x 1
    // before it is laid out) and a size fitted to the display are shown, never
    // stored.
    const bool fitted = std::abs (getWidth() - fittedSize.x) <= 1 && std::abs (getHeight() - fittedSize.y) <= 1;
    if (! fitted)
        fittedSize = {};
    if (! fitted && isPlayersOwnResize())
        audioProcessor->setEditorSize (getWidth(), getHeight());

    // A host answers the editor's own size within moments. An answer bigger
    // than asked is the host keeping its window (Ardour 7.3 keeps a plug-in
    // window's first size as its minimum, then gives the view the window's
    // size): the editor asks once more at its next tick, when a host that has
    // just restored its own window size lets it shrink.
    if (! sizingItself && getParentComponent() != nullptr && awaitingHostAnswer && currentView != nullptr)
    {
        const auto smallest = smallestSizeOf (*currentView);
        const bool unlaidOut = getWidth() < smallest.x || getHeight() < smallest.y;
        const bool kept = getWidth() >= askedSize.x && getHeight() >= askedSize.y
                       && (getWidth() != askedSize.x || getHeight() != askedSize.y);
        if (kept && ! askedAgain)
            askAgainAtNextTick = true;
        if (! unlaidOut && ! kept)
            awaitingHostAnswer = false;
    }

    if (currentView != nullptr && currentView->getWidth() > 0 && currentView->getHeight() > 0)
    {
        // Scaled by the width; a host that sizes the window off the view's
        // proportions (Ardour keeps its first size as the minimum) gets the
        // whole view, not one cut off at the bottom.
        const auto byWidth = (double) getWidth() / (double) currentView->getWidth();
        const auto byHeight = (double) getHeight() / (double) currentView->getHeight();
        currentView->setTransform (juce::AffineTransform::scale ((float) juce::jmin (byWidth, byHeight)));
    }

    auto* top = getTopLevelComponent();
    if (top != nullptr && top != this)
        if (auto* peer = top->getPeer())
            if (peer->isFullScreen())
                if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                {
                    const auto area = display->userArea;
                    top->setBounds (area.getX() + area.getWidth() / 2 - getWidth() / 2,
                                    area.getY() + area.getHeight() / 2 - getHeight() / 2, getWidth(), getHeight());
                }
}

void ZalAudioProcessorEditor::timerCallback()
{
    // Not over the loading screen: at a first start it asks the player not to close the program.
    const bool loading = currentView != nullptr && currentView->getLoadingScreen() != nullptr;
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone && pluginDownloadWarning && ! loading)
    {
        pluginDownloadWarning = false;
        askToInstallPlugins();
    }

    // Two ticks on screen end the time a host has to answer.
    if (awaitingHostAnswer && isShowing() && ++ticksSinceAsked >= 2)
        awaitingHostAnswer = false;
    if (askAgainAtNextTick)
    {
        askAgainAtNextTick = false;
        const auto asked = askedSize;
        askForSize (asked.x, asked.y);
        askedAgain = true;
    }

    // One value read whole: a size posted from any thread.
    const auto pending = audioProcessor->takePendingEditorSize();
    if (pending.x > 0 && pending.y > 0)
        askForFittedSize (pending);
}

//==============================================================================
void ZalAudioProcessorEditor::addOverlay (juce::Component& overlay)
{
    overlay.setTopLeftPosition (0, 0);
    currentView->addAndMakeVisible (overlay);
    overlay.toFront (false);
}

void ZalAudioProcessorEditor::removeOverlay (std::unique_ptr<juce::Component>& overlay)
{
    if (overlay == nullptr)
        return;
    // An overlay stays a child of the view it was opened on.
    if (auto* parent = overlay->getParentComponent())
        parent->removeChildComponent (overlay.get());
    overlay.reset();
}

juce::Component* ZalAudioProcessorEditor::getProgramList() const
{
    return desktopProgramList != nullptr ? desktopProgramList.get() : mobileProgramList.get();
}

void ZalAudioProcessorEditor::showProgramList (bool show, bool writeMode)
{
    if (! show)
    {
        removeOverlay (desktopProgramList);
        removeOverlay (mobileProgramList);
        return;
    }
    if (currentView == nullptr)
        return;
    const bool mobile = audioProcessor->getMobileEditor();
    auto& slot = mobile ? mobileProgramList : desktopProgramList;
    if (slot != nullptr)
        return;
    slot = zal::pages::createProgramList (*audioProcessor, mobile, writeMode && ! mobile);
    if (slot != nullptr)
        addOverlay (*slot);
}

void ZalAudioProcessorEditor::showSettings (bool show)
{
    removeOverlay (settingsPage);
    if (! show || currentView == nullptr)
        return;
    settingsPage = zal::pages::createSettingsPage (*audioProcessor, audioProcessor->getMobileEditor());
    if (settingsPage != nullptr)
        addOverlay (*settingsPage);
}

void ZalAudioProcessorEditor::showInfo (bool show)
{
    if (! show)
    {
        if (infoPanel != nullptr)
        {
            if (auto* parent = infoPanel->getParentComponent())
                parent->removeChildComponent (infoPanel.get());
            infoPanel.reset();
        }
        return;
    }
    if (infoPanel != nullptr || currentView == nullptr)
        return;
    infoPanel = std::make_unique<MacInfoComponent> (audioProcessor);
    addOverlay (*infoPanel);
    // Laid out from the view it covers: the compact view is far smaller.
    infoPanel->setBounds (MacInfoComponent::boundsWithin (*currentView, currentView == mobileView.get()));
}

//==============================================================================
void ZalAudioProcessorEditor::setFullScreen (bool on)
{
    if (! audioProcessor->isStandaloneHolderPresent())
        return;
    fullScreen = on;
    auto* top = getTopLevelComponent();
    if (on)
        juce::Desktop::getInstance().setKioskModeComponent (top);
    else
    {
        juce::Desktop::getInstance().setKioskModeComponent (nullptr);
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
            window->setFullScreen (false);
    }
}

//==============================================================================
juce::Array<juce::File> ZalAudioProcessorEditor::pluginSearchLocations()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return { home.getChildFile (".vst3/ZAL3.vst3"), juce::File ("/usr/lib/vst3/ZAL3.vst3"),
             juce::File ("/usr/local/lib/vst3/ZAL3.vst3") };
}

bool ZalAudioProcessorEditor::isPluginInstalled()
{
    for (auto& f : pluginSearchLocations())
        if (f.exists())
            return true;
    return false;
}

std::function<void (const juce::URL&)>& ZalAudioProcessorEditor::downloadsPageLauncher()
{
    static std::function<void (const juce::URL&)> launcher = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    return launcher;
}

void ZalAudioProcessorEditor::askToInstallPlugins()
{
    if (isPluginInstalled() || currentView == nullptr)
        return;
    juce::WeakReference<ZalAudioProcessor> processorRef (audioProcessor);
    ZalAlertComponent::show (currentView, TRANS ("AudioUnit(v2)/VST3 plugins are not installed"),
                             TRANS ("Do you want to install plugins?\nNote that you don't need to install those plugins "
                                    "if your DAW supports AUv3 plugins."),
                             TRANS ("Do not show this again"),
                             [processorRef] (int result, bool doNotShowAgain) {
                                 handleInstallPluginsAnswer (result, doNotShowAgain, processorRef.get());
                             });
}

void ZalAudioProcessorEditor::handleInstallPluginsAnswer (int result, bool doNotShowAgain, ZalAudioProcessor* processor)
{
    if (doNotShowAgain && processor != nullptr)
        processor->setAppSetting ("PluginDownloadWarning", false);
    if (result == 1 && downloadsPageLauncher())
        downloadsPageLauncher() (juce::URL (downloadsPage));
}
