#pragma once

#include "tools/testhost/ModelHost.h"

#include <set>

// Ardour 7.3's handling of a VST3 plug-in's values. Its copy (every
// parameter but the program one) is read with getParamNormalized
// when it connects; it takes each performEdit, inside a gesture or not, and
// sends that value to the processor in its next block; it takes the
// processor's output values after each block; at restartComponent
// (kParamValuesChanged) it reads every value again and sends those that
// differ from its copy to the processor. While the plug-in's window is open
// its GUI timer passes the values it took from elsewhere than the controller
// on to the controller.
//
// Its preset list is the plug-in's program list; a pick sets the program
// parameter on the controller and queues the same value for the audio thread.
// A session saves the component's state and the copy. Reopening one: a new
// instance, activated; the state to the component and the controller; every
// value read again; the stored values sent back in the first blocks, which
// come after a setActive (false) / setActive (true) pair on the audio thread.
// With `storedValuesFirst` the stored values that differ from those read at
// connection go to the controller and the audio thread's queue before the
// state, as Ardour's session reader may give them.
class ArdourLikeHost : public ModelHost
{
public:
    ArdourLikeHost();
    // The plug-in goes first, while the host it may still call is whole (a
    // call into a host half destroyed reaches its base's pure functions).
    ~ArdourLikeHost() override { close(); }

    void pickProgram (int index) override;
    void loadSession (const SavedSession& session) override;
    bool reopen (const juce::File& bundle, const SavedSession& session, juce::String& error) override;
    void guiTick() override;
    bool keeps (const Steinberg::Vst::ParameterInfo& info) const override;

    // While true, guiTick passes values on to the controller (the window is open).
    bool windowOpen = false;
    bool storedValuesFirst = false;

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    void heardOutputs (ParameterChanges& outputs) override;
    void sendBack (const ParameterValues& values);

    std::mutex toControllerLock;
    ParameterValues forController;
    juce::uint32 lastTick = 0;
};
