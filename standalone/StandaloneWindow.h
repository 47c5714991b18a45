#pragma once

// The window header expects what JUCE's own standalone application includes.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "processor/ZalAudioProcessor.h"

#include <functional>

namespace zal::standalone
{
// The standalone program's window: the processor in JUCE's holder with two
// inputs and two outputs, MIDI inputs opened automatically, the device
// settings and plug-in state kept in `settings`.
inline juce::StandaloneFilterWindow* createWindow (const juce::String& title, juce::PropertySet* settings)
{
    const juce::StandalonePluginHolder::PluginInOuts channels[] = { { 2, 2 } };
    return new juce::StandaloneFilterWindow (
        title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings, false, {}, nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)), true);
}

// The native title bar hides the window's own Options button: the settings
// pages open the holder's device dialog through the processor instead.
// `holder` names the holder of the moment (null once it is gone).
inline void installAudioSetupOpener (std::function<juce::StandalonePluginHolder*()> holder)
{
    ZalAudioProcessor::setAudioSetupOpener ([holder = std::move (holder)] {
        if (auto* h = holder != nullptr ? holder() : nullptr)
            h->showAudioSettingsDialog();
    });
}

inline void removeAudioSetupOpener()
{
    ZalAudioProcessor::setAudioSetupOpener ({});
}
} // namespace zal::standalone
