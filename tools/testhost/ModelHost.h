#pragma once

#include "tools/testhost/RawVst3Plugin.h"
#include "tools/testhost/Takes.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using ParameterValues = std::map<Steinberg::Vst::ParamID, double>;

// A session as a host saves it: the component's state and, beside it, the
// host's own copy of the values.
struct SavedSession
{
    juce::MemoryBlock state;
    ParameterValues values;
};

// One plug-in instance as a DAW holds it: the host's copy of the values it
// keeps, the parameter changes it queues for its audio thread, and that
// thread running blocks 5 ms apart with the transport stopped. What the host
// makes of what it hears (performEdit, restartComponent, the processor's
// output values) and how it picks programs and loads sessions is each host's
// own: ArdourLikeHost, QtractorLikeHost.
class ModelHost : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
    explicit ModelHost (const char16_t* hostName);
    virtual ~ModelHost();

    // Creates and connects the component and controller and reads every
    // value the host keeps, as a host does when it adds a plug-in.
    bool open (const juce::File& bundle, juce::String& error);
    // setupProcessing, setActive (true), setProcessing (true).
    void activate();
    void startAudio();
    void stopAudio();
    void close();

    // The host's program parameter set to `index`, as the host does it.
    virtual void pickProgram (int index) = 0;
    // A saved session loaded into this running instance.
    virtual void loadSession (const SavedSession& session) = 0;
    // A saved session reopened in this new instance (not yet opened).
    virtual bool reopen (const juce::File& bundle, const SavedSession& session, juce::String& error) = 0;
    // A turn of the host's GUI thread's timers.
    virtual void guiTick() {}
    // True when the host keeps the parameter in its copy.
    virtual bool keeps (const Steinberg::Vst::ParameterInfo& info) const = 0;

    ParameterValues copy();
    SavedSession save();
    juce::MemoryBlock state();
    // The controller's value of every parameter the host keeps.
    ParameterValues controllerValues();
    // The program list's index of a program name (-1 when absent), and the
    // name of an index, as the host's preset list shows them.
    int programIndexOf (const juce::String& name);
    juce::String programName (int index);

    // True once every change queued so far has gone to the processor in a
    // block and `more` blocks have run after that one.
    bool queuedChangesPlayed (int more = 1);
    // A phrase rendered offline (as an export renders it) after a fresh
    // activation: breath, two notes legato. The idle blocks stop meanwhile.
    Take render();

    RawVst3Plugin plugin;
    // The parameters in the host's copy, in the controller's order.
    std::vector<Steinberg::Vst::ParamID> kept;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }

protected:
    // Each kept value read from the controller into the copy, one at a time
    // as hosts read them; returns those that differed from the copy.
    ParameterValues readEveryValue();
    void setInCopy (Steinberg::Vst::ParamID id, double value);
    // A change for the processor in the audio thread's next block.
    void queueChange (Steinberg::Vst::ParamID id, double value);
    // The processor's output values after a block, on the audio thread.
    virtual void heardOutputs (ParameterChanges&) {}
    // A setActive (false) / setActive (true) pair on the audio thread before
    // its next block.
    void reactivateBeforeNextBlock() { reactivate = true; }
    bool isKept (Steinberg::Vst::ParamID id);

private:
    void audioLoop();
    void deactivate();

    std::mutex lock;
    ParameterValues copyValues;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> queued;
    juce::uint64 queuedTotal = 0, takenTotal = 0, blocksRun = 0, blockOfLastTake = 0;
    Steinberg::Vst::ParamID breath = 0;
    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    std::atomic<bool> audioRunning { false }, reactivate { false };
    bool active = false;
    std::thread audio;
};

// Gives a component and its controller a state, as every host does.
void giveState (RawVst3Plugin& plugin, const juce::MemoryBlock& state);

// The plug-in's values for a saved state: a fresh instance's controller's,
// once given that state.
ParameterValues valuesOfState (const juce::File& bundle, const juce::MemoryBlock& state,
                               const std::vector<Steinberg::Vst::ParamID>& ids);
