#pragma once

// The window header expects what JUCE's own standalone application includes.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/ProgramWindow.h"

#include "processor/AppSettingsFile.h"
#include "processor/ZalAudioProcessor.h"

#include <functional>
#include <memory>

namespace zal::standalone
{
// The standalone program's window: the processor in JUCE's holder with two
// inputs and two outputs, MIDI inputs opened automatically, the device
// settings and plug-in state kept in `settings`. JUCE's holder would read
// the stored audio set-up with JUCE's parser: it sees none, and the devices
// take the one our reader read once the holder is made. Their first open
// asks for the stored output device by name, so no other opens before it.
inline juce::StandaloneFilterWindow* createWindow (const juce::String& title, AppSettingsFile* settings)
{
    std::unique_ptr<juce::XmlElement> audioSetup;
    std::unique_ptr<AppSettingsFile::AudioSetupHeldBack> heldBack;
    if (settings != nullptr)
    {
        audioSetup = settings->readAudioSetup();
        heldBack = std::make_unique<AppSettingsFile::AudioSetupHeldBack> (*settings);
    }
    if (audioSetup != nullptr && ! audioSetup->hasTagName ("DEVICESETUP"))
        audioSetup.reset();
    juce::String device;
    if (audioSetup != nullptr)
        for (auto* name : { "audioOutputDeviceName", "audioInputDeviceName", "audioDeviceName" })
            if (device.isEmpty())
                device = audioSetup->getStringAttribute (name);

    auto* window = new ProgramWindow (title, settings, device);
    heldBack.reset();
    if (audioSetup != nullptr)
    {
        auto& holder = *window->getPluginHolder();
        holder.deviceManager.initialise (holder.getNumInputChannels(), holder.getNumOutputChannels(), audioSetup.get(), true,
                                         device);
    }
    // The editor takes the still hidden window off the desktop to give it the
    // native title bar; it comes back here, once, unshown.
    if (! window->isOnDesktop())
        window->addToDesktop();
    window->prepareToShow();
    return window;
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

// True when `c` shows a device selector of `deviceManager`.
inline bool showsDevicesOf (juce::Component& c, const juce::AudioDeviceManager& deviceManager)
{
    if (auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (&c))
        if (&selector->deviceManager == &deviceManager)
            return true;
    for (auto* child : c.getChildren())
        if (showsDevicesOf (*child, deviceManager))
            return true;
    return false;
}

// Deletes the program's window at quit. JUCE's device dialog goes first: it
// is left to the modal manager, which the library deletes only at its own
// shutdown, after the window's holder and the device manager the dialog
// listens to. A quit from the window's close button or Ctrl+C dismisses
// nothing before it gets here. (Deleting the modal manager itself instead
// would also delete the file dialogs JUCE keeps as members of their choosers.)
// The settings (not owned by the window) keep the frame's place, the one from
// before a maximize.
inline void closeWindow (std::unique_ptr<juce::StandaloneFilterWindow>& window)
{
    if (window == nullptr)
        return;
    juce::PropertySet* settings = nullptr;
    auto* programWindow = dynamic_cast<ProgramWindow*> (window.get());
    const auto place = programWindow != nullptr ? programWindow->restoredFramePlace() : window->getPosition();
    if (auto* holder = window->getPluginHolder())
    {
        settings = holder->settings.get();
        auto& desktop = juce::Desktop::getInstance();
        juce::Array<juce::Component::SafePointer<juce::Component>> dialogs;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != window.get() && showsDevicesOf (*c, holder->deviceManager))
                dialogs.add (c);
        // The modal manager lets go of a dialog that is deleted while it is shown.
        for (auto& dialog : dialogs)
            delete dialog.getComponent();
    }
    window.reset();
    // JUCE's window stored its client area's place as it went: the next
    // start opens the window where it is now.
    if (settings != nullptr)
    {
        settings->setValue ("windowX", place.x);
        settings->setValue ("windowY", place.y);
    }
}
} // namespace zal::standalone
