#include "tools/testhost/HostCallbacks.h"

#include "tools/testhost/HostFrame.h"
#include "tools/testhost/RawVst3Plugin.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// Above zero while this thread is inside a call into the plug-in.
thread_local int hostCallDepth = 0;

struct InsideHostCall
{
    InsideHostCall() { ++hostCallDepth; }
    ~InsideHostCall() { --hostCallDepth; }
};

template <typename Call>
auto callPlugin (Call&& call)
{
    const InsideHostCall inside;
    return call();
}

struct Callback
{
    juce::String what;
    bool inside = false;
};

// The host's side of every call back: recorded, and the host's copy of the
// values kept as a DAW keeps it.
struct Recorder
{
    std::mutex lock;
    std::vector<Callback> calls;
    std::map<Vst::ParamID, double> values;
    // While the check reads the plug-in's values (its own setComponentState).
    std::atomic<bool> reading { false };

    void record (const juce::String& what)
    {
        if (reading.load())
            return;
        const std::lock_guard<std::mutex> hold (lock);
        calls.push_back ({ what, hostCallDepth > 0 });
    }

    std::vector<Callback> take()
    {
        const std::lock_guard<std::mutex> hold (lock);
        outputs = 0;
        return std::exchange (calls, {});
    }

    // The processor's output values of a block, which the host takes into
    // its copy and, on its own thread, passes on to the controller, as a
    // host must; they count as news from the plug-in.
    void takeOutputs (ParameterChanges& changes)
    {
        const std::lock_guard<std::mutex> hold (lock);
        for (auto& queue : changes.queues)
            if (! queue->points.empty() && values.count (queue->id) != 0)
            {
                values[queue->id] = queue->points.back().second;
                forController[queue->id] = queue->points.back().second;
                ++outputs;
            }
    }

    std::map<Vst::ParamID, double> takeForController()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return std::exchange (forController, {});
    }

    size_t count()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return calls.size() + outputs;
    }

    size_t outputs = 0;
    std::map<Vst::ParamID, double> forController;
};

struct Handler : HostObject<Vst::IComponentHandler>
{
    Handler (Recorder& r, RawVst3Plugin& p) : recorder (r), plugin (p) {}

    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        recorder.record ("beginEdit");
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        recorder.record ("endEdit");
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override
    {
        recorder.record (id == plugin.programParameter ? "performEdit(program)" : "performEdit");
        if (! recorder.reading.load())
        {
            const std::lock_guard<std::mutex> hold (recorder.lock);
            recorder.values[id] = v;
        }
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        recorder.record ("restartComponent(" + juce::String (flags) + ")");
        if ((flags & Vst::kParamValuesChanged) != 0 && ! recorder.reading.load())
        {
            const std::lock_guard<std::mutex> hold (recorder.lock);
            for (auto& [id, v] : recorder.values)
                v = plugin.controller->getParamNormalized (id);
        }
        return kResultOk;
    }

    Recorder& recorder;
    RawVst3Plugin& plugin;
};

class RecordingHost
{
public:
    ~RecordingHost() { close(); }

    bool open (const juce::File& bundle, juce::String& error)
    {
        if (! plugin.open (bundle, handler, error))
            return false;
        plugin.controller->queryInterface (Vst::IUnitInfo::iid, (void**) &unitInfo);

        parameters = plugin.parameters (0, Vst::ParameterInfo::kIsBypass);
        const std::lock_guard<std::mutex> hold (recorder.lock);
        for (auto id : parameters)
            recorder.values[id] = plugin.controller->getParamNormalized (id);
        return plugin.programParameter != Vst::kNoParamId && plugin.programSteps > 0 ? true : fail (error, "no program parameter");
    }

    // The editor in a window of the host's, with the host's run loop: from
    // here on the host's thread is the plug-in's message thread.
    bool attachEditor (juce::String& error)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return fail (error, "no X display");
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1000, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        view = plugin.controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return fail (error, "no editor view");
        view->setFrame (&loop);
        if (view->attached ((void*) window, kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return fail (error, "the editor did not attach");
        loop.run (300);
        return true;
    }

    void startAudio()
    {
        audioRunning = true;
        audio = std::thread ([this] {
            while (audioRunning.load())
            {
                processBlock();
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });
    }

    // Turns the run loop until the plug-in's first call back after `before`
    // calls, then until it has been quiet for a while; false when none came.
    bool awaitAnnouncement (size_t before)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (recorder.count() == before && juce::Time::getMillisecondCounter() - start < 10000)
            turn();
        if (recorder.count() == before)
            return false;
        auto seen = recorder.count();
        for (auto quietSince = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - quietSince < 200;)
        {
            turn();
            if (recorder.count() != seen)
            {
                seen = recorder.count();
                quietSince = juce::Time::getMillisecondCounter();
            }
        }
        return true;
    }

    // One turn of the host's loop; the output values the audio thread took
    // go on to the controller.
    void turn()
    {
        loop.turn (5);
        for (auto [id, value] : recorder.takeForController())
            callPlugin ([&] { return plugin.controller->setParamNormalized (id, value); });
    }

    // The parameters whose host copy differs from the plug-in's value. JUCE's
    // controller takes every value from the processor in setComponentState;
    // the recorder neither records nor follows that read.
    juce::StringArray staleHostValues()
    {
        auto state = saveState();
        recorder.reading = true;
        plugin.controller->setComponentState (state.get());
        recorder.reading = false;
        juce::StringArray wrong;
        const std::lock_guard<std::mutex> hold (recorder.lock);
        for (auto id : parameters)
        {
            const auto truth = plugin.controller->getParamNormalized (id);
            if (std::abs (recorder.values[id] - truth) > 1.0e-6)
                wrong.add (plugin.names[id] + " host " + juce::String (recorder.values[id], 4) + " plug-in " + juce::String (truth, 4));
        }
        return wrong;
    }

    // The stale values once the host's copy has caught up, or after 10 s: on
    // a loaded machine the values told may still be on their way after a
    // quiet spell.
    juce::StringArray staleHostValuesOnceTold()
    {
        const auto start = juce::Time::getMillisecondCounter();
        for (;;)
        {
            auto stale = staleHostValues();
            if (stale.isEmpty() || juce::Time::getMillisecondCounter() - start > 10000)
                return stale;
            for (int i = 0; i < 10; ++i)
                turn();
        }
    }

    StateStream saveState() { return plugin.saveState(); }

    // The program the plug-in's state names, and its sound's name.
    std::pair<int, juce::String> statedProgram()
    {
        auto state = saveState();
        const char* begin = state->getData();
        const char* end = begin + state->getSize();
        const std::string tag ("<ZALState");
        const char* xmlStart = std::search (begin, end, tag.begin(), tag.end());
        auto xml = juce::parseXML (juce::String::fromUTF8 (xmlStart, (int) (std::find (xmlStart, end, '\0') - xmlStart)));
        if (xml == nullptr)
            return { -1, {} };
        const auto* name = xml->getChildByName ("CurrentProgram");
        name = name != nullptr ? name->getChildByName ("ZALProgram") : nullptr;
        name = name != nullptr ? name->getChildByName ("Name") : nullptr;
        return { xml->getChildElementAllSubText ("ProgramIndex", "-1").getIntValue(), name != nullptr ? name->getAllSubText() : juce::String() };
    }

    // A pick from the host's own program menu: the host sets the program
    // parameter and keeps what it set in its copy.
    void chooseProgram (int index)
    {
        const auto value = (double) index / plugin.programSteps;
        callPlugin ([&] { return plugin.controller->setParamNormalized (plugin.programParameter, value); });
        const std::lock_guard<std::mutex> hold (recorder.lock);
        recorder.values[plugin.programParameter] = value;
    }

    Vst::ParamID firstSoundParameter() const
    {
        return parameters.front() != plugin.programParameter ? parameters.front() : parameters.back();
    }

    juce::String programNameInList (int index)
    {
        Vst::ProgramListInfo list {};
        Vst::String128 name {};
        if (unitInfo == nullptr || unitInfo->getProgramListInfo (0, list) != kResultOk
            || unitInfo->getProgramName (list.id, index, name) != kResultOk)
            return {};
        return fromString128 (name);
    }

    RawVst3Plugin plugin { u"ZAL3 recording host" };
    Recorder recorder;
    Handler handler { recorder, plugin };
    // The host's window follows the plug-in's requests at once.
    HostFrame loop { [this] (IPlugView* v, ViewRect* size) {
        recorder.record ("resizeView");
        return v->onSize (size);
    } };

private:
    bool fail (juce::String& error, const juce::String& text)
    {
        error = text;
        return false;
    }

    void processBlock()
    {
        ParameterChanges outputs;
        callPlugin ([&] { plugin.process (&outputs); });
        recorder.takeOutputs (outputs);
    }

    void close()
    {
        audioRunning = false;
        if (audio.joinable())
            audio.join();
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            view->release();
        }
        if (unitInfo != nullptr)
            unitInfo->release();
        plugin.close();
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    Vst::IUnitInfo* unitInfo = nullptr;
    IPlugView* view = nullptr;
    ::Display* display = nullptr;
    ::Window window = 0;
    std::vector<Vst::ParamID> parameters;
    std::atomic<bool> audioRunning { false };
    std::thread audio;
};

struct Report
{
    int failures = 0;
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
        failures += ok ? 0 : 1;
    }
};

juce::String describe (const std::vector<Callback>& calls)
{
    std::map<juce::String, int> counts;
    for (auto& c : calls)
        ++counts[c.what];
    juce::StringArray parts;
    for (auto& [what, n] : counts)
        parts.add (juce::String (n) + " x " + what);
    return parts.joinIntoString (", ");
}
} // namespace

bool runHostCallbackChecks (const juce::File& bundle)
{
    RecordingHost host;
    juce::String error;
    if (! host.open (bundle, error) || ! host.attachEditor (error))
    {
        std::cout << "FAIL loading the plug-in: " << error << "\n";
        return false;
    }
    host.recorder.take();

    Report report;
    StateStream edited (nullptr, [] (MemoryStream*) {});

    // Each host call, made as a host makes it; what JUCE's wrapper itself
    // calls back from inside it (setComponentState ends by telling the host
    // that the values changed) is the one call allowed inside.
    struct Case
    {
        const char* call;
        std::function<void()> run;
        juce::String allowedInside;
        // PresetMarkedModified: a sound the host itself loaded reaches its
        // copy without an edit, or Ardour marks the preset it loaded modified.
        bool hostLoaded = true;
    };
    const Case cases[] {
        // An instance activated after it connected: the constructor's program
        // reaches the host only through the announcement.
        { "activation", [&] {
              callPlugin ([&] { host.plugin.activate(); });
              host.startAudio();
          }, {}, false },
        // HostPresetMenuFreeze: a pick from the host's preset menu set the
        // program parameter, and the plug-in called performEdit and
        // restartComponent before the host's call returned.
        { "a program chosen through the program change parameter", [&] {
              host.chooseProgram (5);
          }, {} },
        { "another program chosen through the program change parameter", [&] {
              host.chooseProgram (9);
          }, {} },
        // A project reopened while program 9 plays: the state of program 5
        // with an edited sound; hosts then give the controller the same state.
        { "setState", [&] {
              callPlugin ([&] { return host.plugin.component->setState (edited.get()); });
          }, {} },
        { "setComponentState", [&] {
              callPlugin ([&] { return host.plugin.component->setState (edited.get()); });
              edited->seek (0, IBStream::kIBSeekSet, nullptr);
              callPlugin ([&] { return host.plugin.controller->setComponentState (edited.get()); });
          }, "restartComponent(" + juce::String (Vst::kParamValuesChanged) + ")" },
    };

    for (const auto& c : cases)
    {
        if (juce::String (c.call).startsWith ("set"))
        {
            // The state of program 5, one value edited, taken while program 9 plays.
            host.chooseProgram (5);
            host.awaitAnnouncement (host.recorder.count());
            const auto first = host.firstSoundParameter();
            const auto edit = host.plugin.controller->getParamNormalized (first) > 0.5 ? 0.1 : 0.9;
            callPlugin ([&] { return host.plugin.controller->setParamNormalized (first, edit); });
            host.recorder.values[first] = edit;
            host.loop.run (100);
            host.recorder.take();
            if (edited == nullptr)
                edited = host.saveState();
            host.chooseProgram (9);
            host.awaitAnnouncement (host.recorder.count());
            host.recorder.take();
        }
        if (edited != nullptr)
            edited->seek (0, IBStream::kIBSeekSet, nullptr);

        c.run();
        std::vector<Callback> inside;
        int edits = 0;
        for (auto& call : host.recorder.take())
        {
            if (call.inside && call.what != c.allowedInside)
                inside.push_back (call);
            edits += call.what == "performEdit" ? 1 : 0;
        }
        report.check (inside.empty(), juce::String (c.call) + ": no call back while the host is inside its call"
                                          + (inside.empty() ? juce::String() : " (got " + describe (inside) + ")"));

        const bool announced = host.awaitAnnouncement (0);
        const auto stale = host.staleHostValuesOnceTold();
        report.check (announced && stale.isEmpty(),
                      juce::String (c.call) + ": after the loop ran the host was told, and its copy matches every value"
                          + (announced ? juce::String() : " (nothing arrived)")
                          + (stale.isEmpty() ? juce::String() : " (" + juce::String (stale.size()) + " differ, e.g. " + stale[0] + ")"));
        const auto after = host.recorder.take();
        report.check (std::none_of (after.begin(), after.end(), [] (auto& call) { return call.inside; }),
                      juce::String (c.call) + ": the announcement came outside any host call");
        if (c.hostLoaded)
        {
            edits += (int) std::count_if (after.begin(), after.end(), [] (auto& call) { return call.what == "performEdit"; });
            report.check (edits == 0, juce::String (c.call) + ": the host's copy follows without an edit of a sound parameter"
                                          + (edits == 0 ? juce::String() : " (" + juce::String (edits) + " performEdit)"));
        }
    }

    // The host-chosen program as the host shows it: its program parameter,
    // the program the plug-in plays and that program's name in the host's list.
    host.chooseProgram (7);
    host.awaitAnnouncement (host.recorder.count());
    const auto [index, name] = host.statedProgram();
    const auto hostIndex = juce::roundToInt (host.plugin.controller->getParamNormalized (host.plugin.programParameter) * host.plugin.programSteps);
    report.check (index == 7 && hostIndex == 7 && name.isNotEmpty() && name == host.programNameInList (7),
                  "after a host-chosen program the host's program, the played program and its name agree ("
                      + juce::String (hostIndex) + ", " + juce::String (index) + " \"" + name + "\", list \""
                      + host.programNameInList (7) + "\")");
    return report.failures == 0;
}
