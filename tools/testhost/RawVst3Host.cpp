#include "tools/testhost/RawVst3Host.h"

#include "tools/testhost/RawVst3Plugin.h"

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

using namespace Steinberg;

namespace
{
// The host's copy of the parameter values, changed only by what it is told.
// The plug-in calls the handler from JUCE's message thread, its own.
struct HostView : HostObject<Vst::IComponentHandler>
{
    explicit HostView (RawVst3Plugin& p) : plugin (p) {}

    RawVst3Plugin& plugin;
    std::mutex lock;
    std::map<Vst::ParamID, double> values;
    int performEdits = 0, valueRestarts = 0;
    // While the check reads the plug-in's values through setComponentState,
    // whose restart call would hand them to the host's copy.
    std::atomic<bool> comparing { false };

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        values[id] = v;
        ++performEdits;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0 && ! comparing.load())
        {
            const std::lock_guard<std::mutex> hold (lock);
            ++valueRestarts;
            for (auto& [id, v] : values)
                v = plugin.controller->getParamNormalized (id);
        }
        return kResultOk;
    }
};

class PlainHost
{
public:
    // Closed before the handler it was given goes.
    ~PlainHost() { plugin.close(); }

    bool open (const juce::File& bundle, juce::String& error)
    {
        if (! plugin.open (bundle, view, error))
            return false;
        // The instrument's own parameters: not the wrapper's bypass, program
        // and MIDI controller parameters.
        parameters = plugin.parameters (Vst::ParameterInfo::kCanAutomate, Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsProgramChange);
        // What the host reads right after connecting, as a DAW fills its controls.
        const std::lock_guard<std::mutex> hold (view.lock);
        for (auto id : parameters)
            view.values[id] = plugin.controller->getParamNormalized (id);
        return true;
    }

    void activate() { plugin.activate(); }

    // Runs audio blocks for a while, as a host keeps doing when idle; the
    // plug-in's message thread works meanwhile on its own.
    void run (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            processBlock();
            juce::Thread::sleep (5);
        }
    }

    // The values the plug-in holds: JUCE's controller copies every
    // parameter's value from the processor in setComponentState.
    std::map<Vst::ParamID, double> pluginValues()
    {
        auto state = plugin.saveState();
        plugin.controller->setComponentState (state.get());
        std::map<Vst::ParamID, double> values;
        for (auto id : parameters)
            values[id] = plugin.controller->getParamNormalized (id);
        return values;
    }

    StateStream saveState() { return plugin.saveState(); }

    // The mismatches between the host's copy and the plug-in's values.
    juce::StringArray compare (const std::map<Vst::ParamID, double>& truth)
    {
        juce::StringArray wrong;
        const std::lock_guard<std::mutex> hold (view.lock);
        for (auto id : parameters)
            if (std::abs (view.values[id] - truth.at (id)) > 1.0e-6)
                wrong.add (plugin.names[id] + " host " + juce::String (view.values[id], 4) + " plug-in " + juce::String (truth.at (id), 4));
        return wrong;
    }

    void snapshotHostView (const std::map<Vst::ParamID, double>& truth)
    {
        const std::lock_guard<std::mutex> hold (view.lock);
        view.values = truth;
    }

    RawVst3Plugin plugin { u"ZAL3 plain host" };
    HostView view { plugin };
    std::vector<Vst::ParamID> parameters;

private:
    // The processor's output values go into the host's copy and on to the
    // controller, as a VST3 host must. Both under the lock the restart
    // handler takes: its re-read of the controller sees both or neither.
    void processBlock()
    {
        ParameterChanges changes;
        plugin.process (&changes);

        const std::lock_guard<std::mutex> hold (view.lock);
        for (auto& queue : changes.queues)
            if (! queue->points.empty() && view.values.count (queue->id) != 0)
            {
                const auto value = queue->points.back().second;
                view.values[queue->id] = value;
                plugin.controller->setParamNormalized (queue->id, value);
            }
    }
};

// The host's copy against the plug-in's values, after the host has kept
// processing for a while; afterwards the host's copy is the plug-in's, as a
// host that re-read everything would have it.
juce::StringArray settleAndCompare (PlainHost& host)
{
    host.run (1000);
    host.view.comparing = true;
    const auto truth = host.pluginValues();
    host.view.comparing = false;
    const auto wrong = host.compare (truth);
    host.snapshotHostView (truth);
    return wrong;
}

bool reportValues (const juce::String& name, const juce::StringArray& wrong, int numParameters)
{
    std::cout << (wrong.isEmpty() ? "PASS " : "FAIL ") << name;
    if (! wrong.isEmpty())
        std::cout << ": " << wrong.size() << " of " << numParameters << " values differ, e.g. " << wrong[0];
    std::cout << "\n";
    return wrong.isEmpty();
}
} // namespace

bool runHostViewChecks (const juce::File& bundle)
{
    PlainHost host;
    juce::String error;
    if (! host.open (bundle, error))
    {
        std::cout << "FAIL loading: " << error << "\n";
        return false;
    }
    const int n = (int) host.parameters.size();
    bool ok = n == 227;
    if (! ok)
        std::cout << "FAIL the host sees " << n << " instrument parameters\n";

    // StaleAfterCreation: the host's copy still held the declared defaults
    // while the engine played program 0.
    host.activate();
    ok &= reportValues ("after creation the host holds the values of the program the engine plays", settleAndCompare (host), n);

    if (host.plugin.programParameter != Vst::kNoParamId && host.plugin.programSteps > 9)
    {
        // StaleAfterHostProgramChange: the host picks a program through the
        // program parameter on its own thread.
        host.plugin.controller->setParamNormalized (host.plugin.programParameter, 5.0 / host.plugin.programSteps);
        ok &= reportValues ("after the host changes the program it is told every new value", settleAndCompare (host), n);

        // StaleAfterRestore: a host that restores the component's state and
        // does not call setComponentState must still be told the values.
        auto state = host.saveState();
        host.plugin.controller->setParamNormalized (host.plugin.programParameter, 9.0 / host.plugin.programSteps);
        settleAndCompare (host);
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        host.plugin.component->setState (state.get());
        ok &= reportValues ("after a state restore the host is told the restored values", settleAndCompare (host), n);
    }
    else
    {
        std::cout << "FAIL the plug-in offers no program parameter\n";
        ok = false;
    }

    std::cout << "host told: " << host.view.performEdits << " performEdit, " << host.view.valueRestarts
              << " restartComponent(kParamValuesChanged)\n";
    return ok;
}

namespace
{
// A component state of 42 MB made from the plug-in's own: the chunk and
// JUCE's private trailer as the wrapper wrote them, and one mutation.
juce::MemoryBlock mutatedState (const juce::MemoryBlock& original, int kind)
{
    constexpr size_t target = 42u * 1024u * 1024u;
    juce::Random random (27 + kind);
    const auto* bytes = static_cast<const char*> (original.getData());
    const auto chunkSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    juce::MemoryBlock result;
    auto noise = [&random] (size_t n) {
        juce::MemoryBlock block (n);
        random.fillBitsRandomly (block.getData(), n);
        return block;
    };
    switch (kind)
    {
        case 0: // the XML text grown inside the chunk, its length field following
        {
            const auto xmlEnd = chunkSize - 1; // before the closing zero byte
            const auto grow = target - original.getSize();
            juce::MemoryBlock filler (grow);
            std::memset (filler.getData(), ' ', grow);
            result.append (bytes, xmlEnd);
            result.append (filler.getData(), grow);
            result.append (bytes + xmlEnd, original.getSize() - xmlEnd);
            const auto length = (juce::uint32) (chunkSize - 8 + grow);
            std::memcpy (static_cast<char*> (result.getData()) + 4, &length, 4);
            break;
        }
        case 1: // random bytes between the chunk and JUCE's trailer
        {
            result.append (bytes, chunkSize);
            result.append (noise (target - original.getSize()).getData(), target - original.getSize());
            result.append (bytes + chunkSize, original.getSize() - chunkSize);
            break;
        }
        case 2: // the whole state followed by random bytes
        {
            result = original;
            result.append (noise (target - original.getSize()).getData(), target - original.getSize());
            break;
        }
        default: // the chunk's length field says 42 MB, random bytes follow
        {
            result.append (bytes, chunkSize);
            const auto length = (juce::uint32) (target - 8);
            std::memcpy (static_cast<char*> (result.getData()) + 4, &length, 4);
            result.append (noise (target - chunkSize).getData(), target - chunkSize);
            break;
        }
    }
    return result;
}
} // namespace

bool runChunkTimings (const juce::File& bundle)
{
    PlainHost host;
    juce::String error;
    if (! host.open (bundle, error))
    {
        std::cout << "FAIL loading: " << error << "\n";
        return false;
    }
    host.activate();
    auto saved = host.saveState();
    juce::MemoryBlock original (saved->getData(), (size_t) saved->getSize());
    const char* kinds[] { "XML grown in the chunk", "noise before JUCE's trailer", "noise after the state",
                          "length field 42 MB, noise" };
    for (int kind = 0; kind < 4; ++kind)
    {
        auto state = mutatedState (original, kind);
        MemoryStream stream (state.getData(), (TSize) state.getSize());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = host.plugin.component->setState (&stream);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        // What JUCE's wrapper does before the plug-in sees the data: a copy
        // of the whole stream into a newly allocated block.
        const auto copyStart = juce::Time::getMillisecondCounterHiRes();
        {
            juce::MemoryBlock copy (state.getSize());
            std::memcpy (copy.getData(), state.getData(), state.getSize());
        }
        const auto copyMs = juce::Time::getMillisecondCounterHiRes() - copyStart;
        std::cout << kinds[kind] << ": " << state.getSize() << " bytes, setState " << juce::String (ms, 1)
                  << " ms (a bare copy into a new block: " << juce::String (copyMs, 1) << " ms), result " << result << "\n";
    }
    return true;
}
