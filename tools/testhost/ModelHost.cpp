/*
 * Plays the part of a DAW around one plug-in instance: it mirrors parameter values, feeds changes
 * to a block loop on its own thread, and saves and renders. open() fills the list of kept
 * parameters and the mirror, then activate() and startAudio() set the loop going. Changes travel
 * from queueChange() through a locked queue into the next block, and counters under the same lock
 * tell queuedChangesPlayed() when they have been heard. render() borrows the instance for an
 * offline pass and then puts the loop back.
 */
#include "tools/testhost/ModelHost.h"

#include "tools/testhost/Phrase.h"

#include <algorithm>
#include <chrono>

using namespace Steinberg;

namespace
{
constexpr double modelRate = 48000.0;
constexpr int32 modelBlockSize = 512;

// The new MemoryStream starts with one reference, which the deleter gives back. Writing leaves the
// cursor at the end, so without the seek a reader would find no bytes.
StateStream streamOfState (const juce::MemoryBlock& bytes)
{
    StateStream stream (new MemoryStream(), [] (MemoryStream* s) { s->release(); });
    int32 written = 0;
    stream->write (const_cast<void*> (bytes.getData()), (int32) bytes.getSize(), &written);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}
} // namespace

// Each side gets a stream of its own, because reading moves the cursor and the second reader would
// start where the first stopped.
void giveState (RawVst3Plugin& plugin, const juce::MemoryBlock& state)
{
    auto toComponent = streamOfState (state), toController = streamOfState (state);
    plugin.component->setState (toComponent.get());
    plugin.controller->setComponentState (toController.get());
}

// Uses a separate instance so that the one under test isn't disturbed. If that can't be opened the
// map comes back empty and the error text is dropped, so callers should treat an empty map as a
// failure.
ParameterValues valuesOfState (const juce::File& bundle, const juce::MemoryBlock& state, const std::vector<Vst::ParamID>& ids)
{
    RawVst3Plugin scratch (u"ZAL3 model host, reading a state");
    QuietHandler quiet;
    juce::String error;
    ParameterValues values;
    if (! scratch.open (bundle, quiet, error))
        return values;
    giveState (scratch, state);
    for (auto id : ids)
        values[id] = scratch.controller->getParamNormalized (id);
    return values;
}

ModelHost::ModelHost (const char16_t* hostName) : plugin (hostName) {}

ModelHost::~ModelHost() { close(); }

bool ModelHost::open (const juce::File& bundle, juce::String& error)
{
    if (! plugin.open (bundle, *this, error))
        return false;
    for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        plugin.controller->getParameterInfo (i, info);
        if (! fromString128 (info.title).startsWith ("MIDI CC") && keeps (info))
            kept.push_back (info.id);
    }
    {
        // Every kept id gets an entry before the first read. From here on the map's keys are
        // exactly the ids in `kept`, which isKept() and setInCopy() rely on.
        const std::lock_guard<std::mutex> hold (lock);
        for (auto id : kept)
            copyValues[id] = 0.0;
    }
    readEveryValue();

    plugin.controller->queryInterface (Vst::IUnitInfo::iid, (void**) &unitInfo);
    Vst::IMidiMapping* mapping = nullptr;
    plugin.controller->queryInterface (Vst::IMidiMapping::iid, (void**) &mapping);
    // Controller 2 is breath in the MIDI standard, asked for on bus 0, channel 0. The id stored in
    // `breath` is what render() hands to its phrase.
    const bool mapped = mapping != nullptr && mapping->getMidiControllerAssignment (0, 0, 2, breath) == kResultOk;
    if (mapping != nullptr)
        mapping->release();
    if (! mapped || unitInfo == nullptr || plugin.programParameter == Vst::kNoParamId)
    {
        error = "no breath mapping, program list or program parameter";
        return false;
    }
    return true;
}

bool ModelHost::isKept (Vst::ParamID id)
{
    const std::lock_guard<std::mutex> hold (lock);
    return copyValues.count (id) != 0;
}

void ModelHost::activate()
{
    plugin.activate (modelBlockSize, modelRate);
    active = true;
}

void ModelHost::deactivate()
{
    // Does nothing on an inactive instance, so render() can call it in either state.
    if (active)
        plugin.deactivate();
    active = false;
}

void ModelHost::startAudio()
{
    // Set before the thread starts, or the loop could see false and end at once. Call stopAudio()
    // before starting again: assigning to a thread that is still joinable ends the program.
    audioRunning = true;
    audio = std::thread ([this] { audioLoop(); });
}

void ModelHost::stopAudio()
{
    // Waits for the current block and its pause to finish. A second call finds nothing to join. It
    // must not be called from heardOutputs(), which runs on the thread being joined.
    audioRunning = false;
    if (audio.joinable())
        audio.join();
}

void ModelHost::audioLoop()
{
    while (audioRunning.load())
    {
        // exchange() reads and clears the request in one step, so one that arrives during the
        // restart is kept for the next turn. Several requests before a block become one restart.
        if (reactivate.exchange (false))
        {
            plugin.deactivate();
            plugin.activate (modelBlockSize, modelRate);
        }
        ParameterChanges changes, outputs;
        {
            const std::lock_guard<std::mutex> hold (lock);
            for (auto [id, value] : queued)
            {
                int32 index = 0;
                changes.addParameterData (id, index)->addPoint (0, value, index);
            }
            // blocksRun is still the number of finished blocks here, so it is the index of the
            // block about to run. After 7 blocks a take stores 7, and that block has been played
            // once blocksRun reaches 8.
            if (! queued.empty())
                blockOfLastTake = blocksRun;
            queued.clear();
            takenTotal = queuedTotal;
        }
        // The lock is free during the block and its outputs. It isn't recursive, so a
        // heardOutputs() that calls setInCopy() or queueChange() would otherwise deadlock.
        plugin.process (&outputs, &changes);
        heardOutputs (outputs);
        {
            const std::lock_guard<std::mutex> hold (lock);
            ++blocksRun;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void ModelHost::close()
{
    // The loop must end before the plug-in is closed under it. Clearing unitInfo after its release
    // keeps the destructor's second call from releasing it twice.
    stopAudio();
    if (unitInfo != nullptr)
        unitInfo->release();
    unitInfo = nullptr;
    active = false;
    plugin.close();
}

ParameterValues ModelHost::copy()
{
    const std::lock_guard<std::mutex> hold (lock);
    return copyValues;
}

void ModelHost::setInCopy (Vst::ParamID id, double value)
{
    const std::lock_guard<std::mutex> hold (lock);
    // Ids outside the copy are ignored, never added.
    if (auto it = copyValues.find (id); it != copyValues.end())
        it->second = value;
}

ParameterValues ModelHost::readEveryValue()
{
    ParameterValues changed;
    for (auto id : kept)
    {
        // The controller is asked outside the lock, since a call back into this handler may need
        // it. With 0.25 in the copy and 0.5 in the controller, the result lists 0.5 and the copy
        // takes it.
        const auto value = plugin.controller->getParamNormalized (id);
        const std::lock_guard<std::mutex> hold (lock);
        if (copyValues[id] != value)
            changed[id] = value;
        copyValues[id] = value;
    }
    return changed;
}

void ModelHost::queueChange (Vst::ParamID id, double value)
{
    const std::lock_guard<std::mutex> hold (lock);
    queued.emplace_back (id, value);
    ++queuedTotal;
}

bool ModelHost::queuedChangesPlayed (int more)
{
    const std::lock_guard<std::mutex> hold (lock);
    // With the take at block 7 and `more` at 1, this turns true at 9 finished blocks. It stays
    // false while the audio loop isn't running, so start the loop before waiting on it.
    return takenTotal == queuedTotal && blocksRun >= blockOfLastTake + 1 + (juce::uint64) more;
}

// The state is read first and the copy after it, without one lock over both, so a change arriving
// in between may show in the values alone.
SavedSession ModelHost::save() { return { state(), copy() }; }

juce::MemoryBlock ModelHost::state()
{
    auto stream = plugin.saveState();
    return { stream->getData(), (size_t) stream->getSize() };
}

ParameterValues ModelHost::controllerValues()
{
    ParameterValues values;
    for (auto id : kept)
        values[id] = plugin.controller->getParamNormalized (id);
    return values;
}

// Needs a successful open(), which sets unitInfo. The match is exact, and the first of two equal
// names wins.
int ModelHost::programIndexOf (const juce::String& name)
{
    Vst::ProgramListInfo list {};
    if (unitInfo->getProgramListInfo (0, list) != kResultOk)
        return -1;
    for (int32 i = 0; i < list.programCount; ++i)
    {
        Vst::String128 text {};
        if (unitInfo->getProgramName (list.id, i, text) == kResultOk && fromString128 (text) == name)
            return i;
    }
    return -1;
}

juce::String ModelHost::programName (int index)
{
    Vst::ProgramListInfo list {};
    Vst::String128 text {};
    if (unitInfo->getProgramListInfo (0, list) != kResultOk || unitInfo->getProgramName (list.id, index, text) != kResultOk)
        return {};
    return fromString128 (text);
}

Take ModelHost::render()
{
    const bool wasRunning = audioRunning.load();
    stopAudio();
    // The instance must be inactive while setupProcessing() switches it to offline mode. Changes
    // still queued aren't used up here; they wait for the loop's next block.
    deactivate();
    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, modelBlockSize, modelRate };
    plugin.processor->setupProcessing (setup);
    plugin.component->setActive (true);
    plugin.processor->setProcessing (true);

    Take take;
    std::thread renderer ([&] {
        Phrase phrase (breath);
        std::vector<float> left ((size_t) modelBlockSize), right ((size_t) modelBlockSize), silence ((size_t) modelBlockSize * 2);
        float* outs[] { left.data(), right.data() };
        float* ins[] { silence.data(), silence.data() + modelBlockSize };
        // Whole blocks only: a phrase of 1000 samples would start blocks at 0 and 512 and give
        // 1024 samples per channel.
        for (int start = 0; start < Phrase::length; start += modelBlockSize)
        {
            EventList notes;
            ParameterChanges changes;
            phrase.eventsOfBlock (start, modelBlockSize, notes, changes);
            Vst::ProcessContext context {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
            context.sampleRate = modelRate;
            context.projectTimeSamples = start;
            // One buffer holds both input channels, and it is cleared each time in case the last
            // call wrote into it.
            context.tempo = 120.0;
            // An offline block: the plug-in may wait for what it still loads.
            std::fill (silence.begin(), silence.end(), 0.0f);
            Vst::AudioBusBuffers input {}, output {};
            input.numChannels = output.numChannels = 2;
            input.channelBuffers32 = ins;
            output.channelBuffers32 = outs;
            Vst::ProcessData data;
            data.processMode = Vst::kOffline;
            data.numSamples = modelBlockSize;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &input;
            data.outputs = &output;
            data.inputEvents = &notes;
            data.processContext = &context;
            data.inputParameterChanges = &changes;
            plugin.processor->process (data);
            take.left.insert (take.left.end(), left.begin(), left.end());
            take.right.insert (take.right.end(), right.begin(), right.end());
        }
    });
    // The join comes before `take` is used, as the thread fills it by reference.
    renderer.join();
    plugin.processor->setProcessing (false);
    plugin.component->setActive (false);
    // The instance is left active even if it wasn't before, but the loop restarts only if it was
    // running.
    activate();
    if (wasRunning)
        startAudio();
    return take;
}
