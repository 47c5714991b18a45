#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZalAudioProcessor;
class MainComponentBase;

// Where the editor and the views get the pages that other parts of the user
// interface build. Each function lives in the source file of the folder that
// owns the page (main views, program lists, settings, live view).
// The caller owns the result and deletes it through juce::Component.
namespace zal::pages
{
// The two main views; each ends its constructor with setUpControls.
std::unique_ptr<MainComponentBase> createDesktopView (ZalAudioProcessor& processor);
std::unique_ptr<MainComponentBase> createMobileView (ZalAudioProcessor& processor);

// The editor's program browser: the compact one when `mobile`, else the
// desktop one (`writeMode` applies to the desktop one only).
std::unique_ptr<juce::Component> createProgramList (ZalAudioProcessor& processor, bool mobile, bool writeMode);
// The editor's settings page: the compact one when `mobile`, else the desktop one.
std::unique_ptr<juce::Component> createSettingsPage (ZalAudioProcessor& processor, bool mobile);

// The overlays a view opens on itself.
std::unique_ptr<juce::Component> createSettingsOverlay (ZalAudioProcessor& processor);
std::unique_ptr<juce::Component> createProgramListForWrite (ZalAudioProcessor& processor);
std::unique_ptr<juce::Component> createLiveView (ZalAudioProcessor& processor);
} // namespace zal::pages
