#include "tools/testhost/ValueKeepingHost.h"

#include "tests/tools/FakeCommunityService.h"
#include "tools/testhost/EmbeddedEditor.h"
#include "tools/testhost/HostFrame.h"
#include "tools/testhost/HostedScreen.h"
#include "tools/testhost/HostedStateChunk.h"
#include "tools/testhost/Phrase.h"
#include "tools/testhost/RawVst3Plugin.h"
#include "tools/testhost/Takes.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Steinberg;

namespace
{
constexpr double keptValuesRate = 48000.0;
constexpr int32 blockSize = 512;
// Where the browser's tables start on the card, and their rows' height.
constexpr int browserTop = 96, rowHeight = 40;
const juce::String importedName ("Kept Import"), communityName ("Kept Community");

using Values = std::map<Vst::ParamID, double>;

StateStream streamOf (const juce::MemoryBlock& bytes)
{
    StateStream stream (new MemoryStream(), [] (MemoryStream* s) { s->release(); });
    int32 written = 0;
    stream->write (const_cast<void*> (bytes.getData()), (int32) bytes.getSize(), &written);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// What the host hears of the values: each one read when it connected the
// controller and again whenever the plug-in asks it to read them, and the
// value of every edit the plug-in makes inside a gesture. An edit outside a
// gesture and the processor's output values it lets pass.
struct Ears : HostObject<Vst::IComponentHandler>
{
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        editing.insert (id);
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (editing.count (id) != 0 && values.count (id) != 0)
            values[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        editing.erase (id);
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0 && readAll != nullptr)
            keep (readAll());
        return kResultOk;
    }

    Values copy()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return values;
    }

    void keep (const Values& kept)
    {
        const std::lock_guard<std::mutex> hold (lock);
        values = kept;
    }

    std::mutex lock;
    Values values;
    std::set<Vst::ParamID> editing;
    std::function<Values()> readAll;
};

// One instance of the plug-in as this host holds it, activated.
class Instance
{
public:
    explicit Instance (const char16_t* hostName) : plugin (hostName) {}
    ~Instance()
    {
        stopAudio();
        plugin.close();
    }

    bool open (const juce::File& bundle, juce::String& error)
    {
        if (! plugin.open (bundle, ears, error))
            return false;
        // The instrument's parameters and the wrapper's bypass and program.
        ids = plugin.parameters (0, 0);
        ears.keep (controllerValues());
        ears.readAll = [this] { return controllerValues(); };
        Vst::IMidiMapping* mapping = nullptr;
        plugin.controller->queryInterface (Vst::IMidiMapping::iid, (void**) &mapping);
        const bool mapped = mapping != nullptr && mapping->getMidiControllerAssignment (0, 0, 2, breath) == kResultOk;
        if (mapping != nullptr)
            mapping->release();
        if (! mapped)
        {
            error = "no MIDI mapping for breath";
            return false;
        }
        plugin.activate (blockSize, keptValuesRate);
        return true;
    }

    // The host's blocks while it stands idle: silence, the transport stopped.
    void startAudio()
    {
        audioRunning = true;
        audio = std::thread ([this] {
            while (audioRunning.load())
            {
                plugin.process();
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });
    }

    void stopAudio()
    {
        audioRunning = false;
        if (audio.joinable())
            audio.join();
    }

    juce::MemoryBlock state()
    {
        auto stream = plugin.saveState();
        return { stream->getData(), (size_t) stream->getSize() };
    }

    // A state as hosts give it back: to the component, then to the controller.
    void restore (const juce::MemoryBlock& bytes)
    {
        auto toComponent = streamOf (bytes), toController = streamOf (bytes);
        plugin.component->setState (toComponent.get());
        plugin.controller->setComponentState (toController.get());
    }

    // Every value given to the controller in its order, as the host sets a
    // parameter; the host's copy follows what it set.
    void apply (const Values& values)
    {
        for (auto id : ids)
            if (auto it = values.find (id); it != values.end())
                plugin.controller->setParamNormalized (id, it->second);
        ears.keep (values);
    }

    Values controllerValues()
    {
        Values values;
        for (auto id : ids)
            values[id] = plugin.controller->getParamNormalized (id);
        return values;
    }

    // A phrase from the song's start, the transport rolling, after a fresh
    // activation, on a thread of the host's: breath, two notes legato.
    Take render()
    {
        const bool wasRunning = audioRunning.load();
        stopAudio();
        plugin.deactivate();
        plugin.activate (blockSize, keptValuesRate);
        Take take;
        std::thread renderer ([&] {
            Phrase phrase (breath);
            for (int start = 0; start < Phrase::length; start += blockSize)
            {
                EventList notes;
                ParameterChanges changes;
                phrase.eventsOfBlock (start, blockSize, notes, changes);
                Vst::ProcessContext context {};
                context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
                context.sampleRate = keptValuesRate;
                context.projectTimeSamples = start;
                context.tempo = 120.0;
                plugin.process (blockSize, &notes, &context, &changes);
                take.left.insert (take.left.end(), plugin.output (0), plugin.output (0) + blockSize);
                take.right.insert (take.right.end(), plugin.output (1), plugin.output (1) + blockSize);
            }
        });
        renderer.join();
        plugin.deactivate();
        plugin.activate (blockSize, keptValuesRate);
        if (wasRunning)
            startAudio();
        return take;
    }

    RawVst3Plugin plugin;
    Ears ears;
    std::vector<Vst::ParamID> ids;

private:
    Vst::ParamID breath = 0;
    std::atomic<bool> audioRunning { false };
    std::thread audio;
};

// The first place where two documents differ, as "path: a / b".
juce::String firstDifference (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& path = {})
{
    const auto here = path + "/" + a.getTagName();
    if (a.getTagName() != b.getTagName() || a.getNumChildElements() != b.getNumChildElements())
        return here + ": " + a.getTagName() + " with " + juce::String (a.getNumChildElements()) + " children / "
             + b.getTagName() + " with " + juce::String (b.getNumChildElements());
    if (a.isTextElement() || b.isTextElement())
        return a.getText() == b.getText() ? juce::String() : path + ": " + a.getText() + " / " + b.getText();
    for (int i = 0; i < a.getNumChildElements(); ++i)
        if (auto difference = firstDifference (*a.getChildElement (i), *b.getChildElement (i), here); difference.isNotEmpty())
            return difference;
    return {};
}

struct Report
{
    int failures = 0;
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
        failures += ok ? 0 : 1;
    }
};

class KeepingHost
{
public:
    explicit KeepingHost (const juce::File& b) : bundle (b) {}
    ~KeepingHost() { closeEditor(); }

    bool open (juce::String& error) { return original.open (bundle, error); }

    // The plug-in's editor in a window of the host's, with the host's run
    // loop: the host's thread becomes the plug-in's message thread.
    bool openEditor (juce::String& error) { return editor.open (*original.plugin.controller, loop, error); }

    // Waits until the editor shows the same picture for a second: the
    // loading screen has gone (or the browser has opened).
    bool settle()
    {
        return editor.settle ([this] (int ms) { pump (ms); });
    }

    void pump (int milliseconds) { loop.run (milliseconds); }

    // The player's click (or double click) at a point of the card.
    void click (int x, int y, bool twice = false) { editor.click (x, y, [this] (int ms) { pump (ms); }, twice); }

    juce::Image picture() { return editor.picture(); }

    // Turns the loop until the plug-in's state shows what the action did.
    bool awaitState (const std::function<bool (const juce::XmlElement&)>& shows)
    {
        return loop.runUntil (
            [&] {
                auto xml = readComponentChunkXml (original.state());
                return xml != nullptr && shows (*xml);
            },
            10000);
    }

    // Until the host's copy of the values is the plug-in's (which it is
    // told of on the plug-in's message thread's next turns), or five
    // seconds: the differences then.
    juce::StringArray awaitCopy()
    {
        const auto truth = truthOf (original.state());
        juce::StringArray wrong;
        loop.runUntil (
            [&] {
                wrong = differences (original.ears.copy(), truth);
                return wrong.isEmpty();
            },
            5000);
        return wrong;
    }

    // The host saves the session, and reopens it in a new instance: the
    // state, then every value it kept. The same state and the same render
    // as the instance it saved (after `thenPlayer`, what the player does
    // once the host has saved).
    void saveAndReopen (const juce::String& after, Report& report, const std::function<void()>& thenPlayer = {})
    {
        const auto wrong = awaitCopy();
        report.check (wrong.isEmpty(), "after " + after + " the host's copy of every value is the plug-in's"
                                           + (wrong.isEmpty() ? juce::String()
                                                              : " (" + juce::String (wrong.size()) + " of "
                                                                    + juce::String ((int) original.ids.size())
                                                                    + " differ, e.g. " + wrong[0] + ")"));
        saved = { original.state(), original.ears.copy() };

        Instance reopened (u"ZAL3 value-keeping host, reopened");
        juce::String error;
        if (! reopened.open (bundle, error))
        {
            report.check (false, "after " + after + ": reopening: " + error);
            return;
        }
        reopened.restore (saved.state);
        reopened.apply (saved.values);
        if (thenPlayer != nullptr)
            thenPlayer();

        const auto kept = readComponentChunkXml (saved.state), reopenedState = readComponentChunkXml (reopened.state());
        const auto stateDifference = kept == nullptr || reopenedState == nullptr ? juce::String ("no state")
                                                                                 : firstDifference (*kept, *reopenedState);
        const auto take = original.render(), reopenedTake = reopened.render();
        size_t first = 0;
        const float largest = largestDifference (take, reopenedTake, first);
        const float peak = peakOf (take);
        juce::String renderDifference;
        if (peak < 0.01f)
            renderDifference = "the original is silent";
        else if (largest != 0.0f)
            renderDifference = "renders differ by up to " + decibelsOfPeak (largest, peak) + " from sample " + juce::String ((int) first);
        report.check (stateDifference.isEmpty() && renderDifference.isEmpty(),
                      "after " + after + " the session reopens to the same state and render"
                          + (stateDifference.isEmpty() ? juce::String() : " (state " + stateDifference + ")")
                          + (renderDifference.isEmpty() ? juce::String() : " (" + renderDifference + ")"));
    }

    Instance original { u"ZAL3 value-keeping host" };
    // The last session saved: the state and the host's copy beside it.
    struct Saved
    {
        juce::MemoryBlock state;
        Values values;
    } saved;

private:
    // The plug-in's values for a state: a second instance's controller's,
    // once the host gave it that state.
    Values truthOf (const juce::MemoryBlock& state)
    {
        Instance scratch (u"ZAL3 value-keeping host, reading");
        juce::String error;
        if (! scratch.open (bundle, error))
            return {};
        scratch.restore (state);
        return scratch.controllerValues();
    }

    juce::StringArray differences (const Values& heard, const Values& truth)
    {
        juce::StringArray wrong;
        for (auto [id, value] : truth)
        {
            const auto it = heard.find (id);
            if (it == heard.end() || std::abs (it->second - value) > 1.0e-6)
                wrong.add (original.plugin.names[id] + " host " + juce::String (it == heard.end() ? -1.0 : it->second, 4)
                           + " plug-in " + juce::String (value, 4));
        }
        return wrong;
    }

    void closeEditor() { editor.close(); }

    juce::File bundle;
    HostFrame loop { [] (IPlugView* v, ViewRect* size) { return v->onSize (size); } };
    guitest::RealScreen screen;
    EmbeddedEditor editor { screen };
};

juce::String nameOf (const juce::XmlElement& state)
{
    if (auto* program = state.getChildByName ("CurrentProgram"))
        if (auto* zal = program->getChildByName ("ZALProgram"))
            return zal->getChildElementAllSubText ("Name", {});
    return {};
}

int programIndexOf (const juce::XmlElement& state)
{
    return state.getChildElementAllSubText ("ProgramIndex", "-1").getIntValue();
}

// A program of the bank under a name of its own, as a file or a patch holds it.
juce::String renamedBankProgram (const juce::File& bundle, int index, const juce::String& name)
{
    Instance source (u"ZAL3 value-keeping host, preparing");
    juce::String error;
    if (! source.open (bundle, error))
        return {};
    source.plugin.controller->setParamNormalized (source.plugin.programParameter, (double) index / source.plugin.programSteps);
    return programDocumentOf (source.state(), name);
}
} // namespace

bool runValueKeepingHostChecks (const juce::File& bundle)
{
    Report report;

    // A program the player keeps in the Sounds folder, and one on the
    // community service: each a bank program under a name of its own.
    const auto sounds = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ZAL/Sounds");
    sounds.createDirectory();
    const auto fileText = renamedBankProgram (bundle, 20, importedName);
    const auto patchText = renamedBankProgram (bundle, 30, communityName);
    if (fileText.isEmpty() || patchText.isEmpty() || ! sounds.getChildFile (importedName + ".zalprog").replaceWithText (fileText))
    {
        report.check (false, "preparing the programs to import");
        return false;
    }
    FakeCommunityService service;
    if (! service.isRunning())
    {
        report.check (false, "starting the fake community service");
        return false;
    }
    auto* patch = new juce::DynamicObject();
    patch->setProperty ("programName", communityName);
    patch->setProperty ("authorName", "Kept");
    patch->setProperty ("tripKeyMD5", "");
    patch->setProperty ("comment", "");
    patch->setProperty ("uuid", "kept-values");
    patch->setProperty ("uploadDate", "2026-01-02T03:04:05Z");
    patch->setProperty ("patchMD5", juce::MD5 (patchText.toUTF8()).toHexString());
    patch->setProperty ("body", patchText);
    service.seedPatches (juce::Array<juce::var> { juce::var (patch) });
    setenv ("ZAL_COMMUNITY_URL", service.baseUrl().toRawUTF8(), 1);

    KeepingHost host (bundle);
    juce::String error;
    if (! host.open (error))
    {
        report.check (false, "loading the plug-in: " + error);
        return false;
    }
    host.original.startAudio();
    host.saveAndReopen ("construction", report);

    if (! host.openEditor (error))
    {
        report.check (false, "opening the editor: " + error);
        return false;
    }
    report.check (host.settle(), "the editor leaves its loading screen");
    host.saveAndReopen ("the loading finished", report);

    // The card's next-program button.
    host.click (668, 44);
    report.check (host.awaitState ([] (auto& s) { return programIndexOf (s) == 1; }), "the editor's > button picks program 1");
    host.saveAndReopen ("the player's program pick with the editor's > button", report);
    const auto afterPick = host.saved;

    // OSC 1's SYNC switch.
    const auto syncBefore = readComponentChunkXml (host.original.state())->toString();
    host.click (312, 124);
    report.check (host.awaitState ([&] (auto& s) { return s.toString() != syncBefore; }), "a click on OSC 1's SYNC changes the sound");
    host.saveAndReopen ("a value clicked in the editor", report);

    // The browser: the host saves while a program is previewed; the player
    // then closes the browser, and the sound from before comes back.
    const auto row = [] (int index) { return browserTop + rowHeight + index * rowHeight + rowHeight / 2; };
    host.click (768, 44);
    host.settle();
    savePng (host.picture(), "kept-values-browser");
    host.click (300, row (7));
    host.saveAndReopen ("a program previewed in the browser, saved before it closes", report, [&host] {
        host.click (24, 24);
        host.settle();
    });

    // A program previewed, then another committed.
    host.click (768, 44);
    host.settle();
    host.click (300, row (5));
    // Apart enough not to make one double click of the two rows.
    host.pump (300);
    host.click (300, row (3), true);
    report.check (host.awaitState ([] (auto& s) { return programIndexOf (s) == 3; }),
                  "a double click on the browser's row 3 after a preview of row 5 commits program 3");
    host.saveAndReopen ("a program previewed and another committed in the browser", report);

    // The Folder tab: a program file of the player's, committed.
    host.click (768, 44);
    host.settle();
    host.click (editorCardWidth / 2, browserTop - rowHeight / 2);
    host.settle();
    host.click (300, browserTop + rowHeight + rowHeight / 2, true);
    report.check (host.awaitState ([] (auto& s) { return nameOf (s) == importedName; }),
                  "a double click on the Folder tab's program loads \"" + importedName + "\"");
    host.saveAndReopen ("a program from the Sounds folder", report);

    // The Community tab: a patch downloaded as it is selected, then committed.
    host.click (768, 44);
    host.settle();
    host.click (editorCardWidth * 5 / 6, browserTop - rowHeight / 2);
    host.settle();
    savePng (host.picture(), "kept-values-community");
    constexpr int communityRow = browserTop + 56 + rowHeight + rowHeight / 2;
    host.click (300, communityRow);
    host.settle();
    host.click (300, communityRow, true);
    report.check (host.awaitState ([] (auto& s) { return nameOf (s) == communityName; }),
                  "a double click on the Community tab's patch loads \"" + communityName + "\"");
    host.saveAndReopen ("a community patch", report);

    // The host opens the session it saved after the program pick in the
    // running instance: the state, then its values.
    host.original.restore (afterPick.state);
    host.original.apply (afterPick.values);
    report.check (host.awaitState ([] (auto& s) { return programIndexOf (s) == 1; }), "the host reopens its earlier session");
    host.saveAndReopen ("the host reopens a session", report);
    return report.failures == 0;
}
