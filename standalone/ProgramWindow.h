#pragma once

// The window header expects what JUCE's own standalone application includes.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/WindowManagerHints.h"
#include "standalone/UnmovedWindowNotice.h"

#include <memory>

namespace zal::standalone
{
// JUCE's standalone window as the player's desktop needs it:
// - its frame is whole on a display: it opens where it was left (its frame's
//   top left in the settings) when the whole frame fits a display of today's
//   layout at the size it will have there, and otherwise moves the least
//   that makes it whole on the display that holds most of it; a change of
//   the card's size moves it no further than that either;
// - it takes the size its window manager gives it (a maximized frame, a
//   corner drag) and shows the card at its proportions inside, asking for
//   no other size: a window that answered with a size of its own made the
//   window manager restore it wrongly;
// - it tells the window manager the card's smallest size and proportions,
//   in every write of its size hints (JUCE's own included), and never
//   stays smaller than the card's smallest size;
// - it remembers its place and size from before the window manager
//   maximized it: those are the player's, and what the settings keep.
class ProgramWindow : public juce::StandaloneFilterWindow, private juce::Timer
{
public:
    // `preferredDevice` is the audio device JUCE's holder opens first.
    ProgramWindow (const juce::String& title, juce::PropertySet* settings, const juce::String& preferredDevice = {});

    // Where the frame (title bar and border included) is. JUCE's window
    // opens by asking for its stored place before a window manager has
    // framed it, so that place becomes the frame's top left.
    juce::Point<int> framePlace();
    // Where the frame's top left is, or was before the window was maximized.
    juce::Point<int> restoredFramePlace();

    // Where `frame` goes to be whole: its own place when one of `areas` holds
    // all of it, else moved the least onto the area that holds most of it
    // (or the nearest), its top left at that area's edge where it is larger.
    static juce::Point<int> placeKeepingWhole (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& areas);
    // The area of `areas` that holds most of `frame`, or the nearest one.
    static juce::Rectangle<int> areaHolding (juce::Rectangle<int> frame, const juce::Array<juce::Rectangle<int>>& areas);

    // Tells the window manager what it reads when it maps the window.
    void prepareToShow() { frameChanged(); }

    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void childBoundsChanged (juce::Component* child) override;
    juce::BorderSize<int> getContentComponentBorder() override;

private:
    juce::AudioProcessorEditor* editor() const;
    // What the card asks of the window's client area.
    struct CardNeeds
    {
        juce::Point<int> smallest;
        double aspect = 0.0;
        int extraHeight = 0; // JUCE's bar over the editor ("Audio input is muted")
    };
    bool cardNeeds (CardNeeds& needs) const;
    // The height of JUCE's bar over the editor while it shows.
    static constexpr int mutedInputBarHeight = 30;
    // The frame around the client area: the window manager's once it has
    // framed the window, a title bar's height before.
    juce::BorderSize<int> frameBorder();
    // The client area's size once the card has taken the size stored with
    // it, fitted to the display that holds most of a frame at `place`.
    juce::Point<int> openingSize (juce::Point<int> place);
    // Moves the window the least that makes its frame whole on a display.
    void keepWhole();
    void frameChanged();
    void timerCallback() override;

    // Longer than the card's own tick (100 ms): its next tick comes first.
    static constexpr int cardSettleMs = 150;

    std::unique_ptr<SizeHintsRule> sizeHints;
    UnmovedWindowNotice unmovedNotice { *this };
    int layingOut = 0;
    bool maximised = false;
    bool framedChecked = false;
    bool restoredKnown = false;
    juce::Point<int> restoredPlace, restoredEditorSize;
};
} // namespace zal::standalone
