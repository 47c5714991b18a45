#pragma once

#include "gui/editor/MainComponentBase.h"
#include "gui/editor/QueuedWindowEvents.h"
#include "gui/editor/XErrorShield.h"
#include "gui/editor/ZalLookAndFeel.h"
#include "processor/EditorLayoutTarget.h"
#include "processor/ZalAudioProcessor.h"

#include <functional>
#include <memory>

class MacInfoComponent;

// The editor window of the plug-in and the standalone program: shows the
// desktop or the compact main view scaled uniformly to the window, keeps the
// window size in the processor's options, opens the program browser,
// settings page and info panel over the shown view, and in the standalone
// program asks once whether to install the plug-in when it is missing.
class ZalAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public EditorLayoutTarget,
                                private juce::Timer
{
public:
    explicit ZalAudioProcessorEditor (ZalAudioProcessor& processor);
    ~ZalAudioProcessorEditor() override;

    // EditorLayoutTarget (message thread).
    void showMainComponent (bool desktop) override;
    void setMobileViewSize (int sizeIndex) override;
    void setDesktopViewSize (int sizeIndex) override;
    juce::Component* getMainComponent() override { return currentView; }

    // Overlays on the shown view; they close themselves through the same calls.
    void showProgramList (bool show, bool writeMode);
    void showSettings (bool show);
    void showInfo (bool show);
    juce::Component* getProgramList() const;
    juce::Component* getSettingsPage() const { return settingsPage.get(); }
    MacInfoComponent* getInfoPanel() const { return infoPanel.get(); }

    // A size for the next timer tick (the processor's state restore).
    void setPendingSize (int width, int height);

    void setFullScreen (bool on);
    bool fullScreen = false;

    // The plug-in installation question (standalone program only).
    void askToInstallPlugins();
    static void handleInstallPluginsAnswer (int result, bool doNotShowAgain, ZalAudioProcessor* processor);
    // Where an installed plug-in is looked for, in order.
    static juce::Array<juce::File> pluginSearchLocations();
    static bool isPluginInstalled();
    // Opens the maker's downloads page; tests replace it.
    static std::function<void (const juce::URL&)>& downloadsPageLauncher();
    static constexpr const char* downloadsPage = "https://zal3.example.com/downloads";

    MainComponentBase* getDesktopView() const { return desktopView.get(); }
    MainComponentBase* getMobileView() const { return mobileView.get(); }
    MainComponentBase* getCurrentView() const { return currentView; }
    ZalLookAndFeel& getZalLookAndFeel() { return lookAndFeel.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int desktopWidth = 1752, desktopHeight = 960;
    static constexpr int mobileWidth = 568, mobileHeight = 320;

    // Room kept free around the window on the display: a host's title bar
    // and toolbar (Ardour's plug-in window has both), or the program
    // window's frame.
    static constexpr int frameRoomWidth = 32, frameRoomHeight = 112;
    // The largest size of `view`'s proportions (`wanted`'s without a view)
    // that fits `area` less the frame room, never below `smallest`; `wanted`
    // itself when it fits or when there is no area. Every size too large
    // for the area comes to the same one.
    static juce::Point<int> sizeThatFits (juce::Point<int> wanted, juce::Point<int> view, juce::Rectangle<int> area,
                                          juce::Point<int> smallest);
    // The window size stored when this editor opened: in the standalone
    // program, that of the state restored just before, which the editor takes
    // at its first tick. Not above 0 when none was stored.
    juce::Point<int> getSizeStoredAtOpening() const { return sizeStoredAtOpening; }

private:
    void timerCallback() override;
    void applyAspectRatio();
    // The editor's own size; the window that holds it is asked to follow.
    void askForSize (int width, int height);
    // Shrinks a window that the display cannot hold, without storing the
    // smaller size: the stored choice stays until the player picks a size.
    void fitToDisplay();
    // Asks for `wanted`, or for the size fitToDisplay gives it when the
    // display cannot hold it: a host never hears of a size past its screen.
    void askForFittedSize (juce::Point<int> wanted);
    juce::Rectangle<int> displayUserArea() const;
    // A resize the player made: the editor's corner dragged, or the
    // program window's frame; never the editor's own or a host's.
    bool isPlayersOwnResize() const;
    // The smallest window a host may drag the view to: the layout's smallest size step.
    juce::Point<int> smallestSizeOf (const juce::Component& view) const;
    void addOverlay (juce::Component& overlay);
    void removeOverlay (std::unique_ptr<juce::Component>& overlay);

    // Menus opened with a parent component stay inside it.
    struct ForcePopupsInParentWindow : juce::LookAndFeel_V2
    {
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& o) override
        {
            return o.getParentComponent();
        }
    };

    // First in, last out: covers everything the editor does to its window.
    XErrorShield xErrorShield;
    // Every window of the editor shows what is true at once: window-system
    // events that Xlib has read early are dispatched without waiting for the
    // next mouse move.
    zal::QueuedWindowEvents queuedWindowEvents;
    ForcePopupsInParentWindow forcePopupsInParentWindow;
    ZalAudioProcessor* audioProcessor;
    // One look-and-feel for every open editor of the process: the default
    // look-and-feel stays valid until the last editor closes.
    juce::SharedResourcePointer<ZalLookAndFeel> lookAndFeel;
    bool pluginDownloadWarning = true;
    std::unique_ptr<MainComponentBase> mobileView;
    std::unique_ptr<MainComponentBase> desktopView;
    MainComponentBase* currentView = nullptr;
    // The size fitToDisplay chose, which resized does not store.
    juce::Point<int> fittedSize;
    juce::Point<int> sizeStoredAtOpening;
    // The size the editor last gave itself, whether the host's answer may
    // still come (for two timer ticks on screen), and whether the editor has
    // asked for it a second time.
    juce::Point<int> askedSize;
    bool awaitingHostAnswer = false;
    int ticksSinceAsked = 0;
    bool askAgainAtNextTick = false;
    bool askedAgain = false;
    bool sizingItself = false;
    std::unique_ptr<juce::Component> desktopProgramList;
    std::unique_ptr<juce::Component> mobileProgramList;
    std::unique_ptr<juce::Component> settingsPage;
    std::unique_ptr<MacInfoComponent> infoPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalAudioProcessorEditor)
};
