#pragma once

#include "tools/testhost/ModelHost.h"

// Qtractor 0.9.33's handling of a VST3 plug-in's values. It never reads the
// processor's output values. Its copy (every parameter) is read with getParamNormalized when it connects, read again whole right
// after it picks a program and whenever the plug-in calls restartComponent
// (kParamValuesChanged); single values it learns from performEdit, and sends
// them to the processor in its next block. A program pick queues the program
// parameter for the audio thread and sets it on the controller. A session
// saves the component's state and the copy; reopening one gives a new
// instance the state (component, then controller) and then every value of
// the copy (setParamNormalized, and a change in the first blocks), and
// activates it.
//
// It leaves the program parameter out of what it applies: applied after the
// state it would load the program it names over the state's sound.
class QtractorLikeHost : public ModelHost
{
public:
    QtractorLikeHost();
    // The plug-in goes first, while the host it may still call is whole (a
    // call into a host half destroyed reaches its base's pure functions).
    ~QtractorLikeHost() override { close(); }

    void pickProgram (int index) override;
    void loadSession (const SavedSession& session) override;
    bool reopen (const juce::File& bundle, const SavedSession& session, juce::String& error) override;
    bool keeps (const Steinberg::Vst::ParameterInfo& info) const override;

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    void applyAfterState (const ParameterValues& values);
};
