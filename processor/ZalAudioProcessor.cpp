#include "processor/ZalAudioProcessor.h"

#include "effects/ZalChorus.h"
#include "effects/ZalDelay.h"
#include "effects/ZalPhaser.h"
#include "effects/ZalReverb.h"
#include "engine/SongPhase.h"
#include "engine/UsableSampleRate.h"
#include "engine/ZalCore.h"
#include "platform/AtomicFileReplace.h"
#include "processor/CommunityClient.h"
#include "processor/DefaultFxPrograms.h"
#include "processor/LoadingThread.h"
#include "processor/OutsideXml.h"
#include "processor/SettingsStore.h"
#include "processor/ZalAudioProcessorCommunityBridge.h"

#include <algorithm>
#include <thread>

namespace
{
// Off-message-thread changes reach the message thread within this period.
constexpr int handoverIntervalMs = 10;
// After this long of inaudible output (longer than the longest echo) what
// the effects still hold is residue.
constexpr double residueSeconds = 3.0;
// A transport start restarts modulation only after this long of inaudible
// output: long enough that a signal's zero crossing is not taken for silence.
constexpr double restartQuietSeconds = 0.01;
} // namespace

ZalAudioProcessor::ZalAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        messageThreadId = messageManager->getCurrentMessageThread();

    // A save killed half-way leaves its temporary file: clear ours away first.
    for (const auto& file : { getSettingsFileLocation(), getProgramBankFile().getLocalFile() })
        if (const int removed = zal::platform::removeStaleTemporaryFiles (file); removed > 0)
            juce::Logger::writeToLog ("ZAL3: removed " + juce::String (removed) + " temporary file(s) left by an interrupted save of "
                                      + file.getFullPathName());
    loadSettings();

    engine = std::make_unique<ZalCore>();
    engine->initialise();

    loadingThread = std::make_unique<LoadingThread> (engine.get());
    loadingThread->startThread();

    monoScratch.allocate ((size_t) monoScratchSize, true);

    effects.add (new ZalPhaser());
    effects.add (new ZalChorus());
    effects.add (new ZalDelay());
    effects.getLast()->name += "1";
    effects.add (new ZalDelay());
    effects.getLast()->name += "2";
    effects.add (new ZalReverb());
    for (auto& flag : fxBypass)
        flag.store (false);

    initialiseParameters();

    for (size_t i = 0; i < defaultFxPrograms.size(); ++i)
        defaultFxPrograms[i] = zal::parseOutsideXml (juce::String (zal::defaultFxProgramTexts[i])).element;

    parseFactoryPrograms();
    loadProgramBank (false);
    currentProgramIndex = 0;
    chooseProgram (0);

    midiProgramChangeFilter.store (wrapperType != wrapperType_Standalone);
    programNameModified = parametersModified = programModified = false;

    mobileEditor = false;
    mobileEditorSize = 1;
    desktopEditorSize = 5;
    editorWidth = -1;
    editorHeight = -1;
    knobMode = 1;

    createCommunityClient();

    startTimer (handoverIntervalMs);
    constructionFinished = true;
}

ZalAudioProcessor::~ZalAudioProcessor()
{
    // First: its fetch thread and queued results refer to this processor.
    community.reset();
    stopTimer();
    // A plug-in's timer runs on its own message thread: let a hand-over tick
    // that is already running finish before the members it uses go.
    {
        const juce::ScopedLock waitForTick (programStateLock);
    }
    saveSettings();
    settingsFile.reset();
    // The loading thread cannot be interrupted: wait for its run to return
    // before the engine (and perhaps the shared tables) go away.
    loadingThread->waitForThreadToExit (-1);
    loadingThread.reset();
    effects.clear (true);
    engine.reset();
}

const juce::String ZalAudioProcessor::getName() const { return "ZAL3"; }
double ZalAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZalAudioProcessor::acceptsMidi() const { return true; }
bool ZalAudioProcessor::producesMidi() const { return false; }
bool ZalAudioProcessor::isMidiEffect() const { return false; }
bool ZalAudioProcessor::hasEditor() const { return true; }
void ZalAudioProcessor::releaseResources() {}

bool ZalAudioProcessor::isLoadingFinished() const
{
    return ! loadingThread->isThreadRunning();
}

bool ZalAudioProcessor::isGeneratingWaveTables() const
{
    return ! isLoadingFinished() && ZalCore::wavesBeingGenerated();
}

void ZalAudioProcessor::prepareToPlay (double requestedRate, int)
{
    // One rate for the engine and every effect, whatever the host passed.
    const double sampleRate = zal::usableSampleRate (requestedRate);
    engine->prepare (sampleRate);
    engine->resetVoice();
    for (auto* effect : effects)
    {
        effect->prepare (sampleRate);
        effect->reset();
    }
    activations.fetch_add (1);
    // The host activates an instance only after it has connected to it: its
    // copy of the values may still be the declared defaults from before.
    requestHostAnnouncement();
}

void ZalAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The host passed this block's values in before the call: the replay of
    // every announcement made before it has come by now.
    blocksBegun.fetch_add (1);
    const int n = buffer.getNumSamples();
    const int numIn = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // An offline render runs faster than time: the blocks dropped while the
    // tables load would lose its first notes, so it waits for them (bounded).
    if (isNonRealtime() && loadingThread->isThreadRunning()
        && ! loadingThread->waitForThreadToExit (offlineTableWaitMs) && ! offlineWaitReported.exchange (true))
        juce::Logger::writeToLog ("ZAL3: an offline render started before the wave tables were ready; they are still "
                                  "loading after " + juce::String (offlineTableWaitMs / 1000) + " s, so its blocks stay silent until then.");

    if (loadingThread->isThreadRunning())
    {
        // Silence, and the block's MIDI is dropped.
        for (int c = 0; c < numOut; ++c)
            buffer.clear (c, 0, n);
        return;
    }

    for (int c = numIn; c < numOut; ++c)
        buffer.clear (c, 0, n);
    if (numOut == 0)
        return;

    engine->beginAudioBlock();
    passPendingParametersToSound();
    for (int i = 0; i < effects.size(); ++i)
        effects.getUnchecked (i)->setBypassForced (i < numEffects && fxBypass[(size_t) i].load());
    followTransport (n);

    // One output channel: the right channel lives in the scratch block, so a
    // long block is worked through in scratch-sized spans (MIDI kept in place).
    const int span = numOut == 1 ? monoScratchSize : n;
    int start = 0;
    do
    {
        const int len = juce::jmin (span, n - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = numOut >= 2 ? buffer.getWritePointer (1, start) : monoScratch.get();
        if (numOut == 1)
            juce::FloatVectorOperations::clear (right, len);

        float* const outputs[2] { left, right };
        const float* inputs[2] { left, right };
        if (numIn == 1)
            inputs[1] = inputs[0] = buffer.getReadPointer (0, start);
        else if (numIn >= 2)
        {
            inputs[0] = buffer.getReadPointer (0, start);
            inputs[1] = buffer.getReadPointer (1, start);
        }
        processSpan (inputs, outputs, len, start, start + len >= n, midi, numOut);
        start += len;
    } while (start < n);

    // Counted to the sample: the same whatever the blocks' lengths.
    int lastAudible = -1;
    for (int c = 0; c < numOut; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int k = n - 1; k > lastAudible; --k)
            if (std::abs (samples[k]) >= inaudibleLevel)
            {
                lastAudible = k;
                break;
            }
    }
    quietSamples = lastAudible < 0 ? quietSamples + n : n - 1 - lastAudible;

    if (editorWatcher.open.load())
        listeners.callOnAudioThread ([&buffer] (Listener& l) { l.audioBlockProcessed (buffer); });
}

namespace
{
// The song position in host samples; the start of the song when the host
// gives neither samples nor beats with a tempo.
juce::int64 songSampleOf (const juce::AudioPlayHead::PositionInfo& position, double sampleRate)
{
    if (const auto samples = position.getTimeInSamples())
        return *samples;
    const auto beats = position.getPpqPosition();
    const auto bpm = position.getBpm();
    if (beats && bpm && *bpm > 0.0)
        return (juce::int64) std::llround (*beats * 60.0 / *bpm * sampleRate);
    return 0;
}
} // namespace

void ZalAudioProcessor::followTransport (int numSamples) noexcept
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* playHead = getPlayHead())
        position = playHead->getPosition();
    const bool rolling = position && position->getIsPlaying();
    if (const auto count = activations.load(); count != activationsSeen)
    {
        // A fresh activation holds no sound at all.
        activationsSeen = count;
        transportRolling = false;
        quietSamples = std::numeric_limits<juce::int64>::max() / 2;
    }
    // Modulation that follows the song takes up the song position where the
    // transport starts rolling or its position jumps (a locate, a loop), so
    // every way to one position gives one sound. A restart (modulation to the
    // song position, smoothers to their targets) runs only where it cannot be
    // heard: the voice silent and the output inaudible. While sound passes
    // everything runs on unbroken, through a start, a loop or a locate.
    const double rate = getSampleRate();
    const auto songSample = rolling ? songSampleOf (*position, rate) : 0;
    const bool jumped = rolling && transportRolling && songSample != nextSongSample;
    if (rolling && (! transportRolling || jumped))
    {
        if ((double) quietSamples >= restartQuietSeconds * rate && engine->restartAtSongPosition (songSample))
        {
            // After long silence the effects' residue (the reverb's network
            // never quite dies away) goes too.
            const bool residue = (double) quietSamples >= residueSeconds * rate;
            for (auto* effect : effects)
            {
                if (residue)
                    effect->clearTail();
                effect->restartAtSongPosition (songSample);
            }
        }
        else
            leaveSongPosition();
    }
    else if (! rolling && transportRolling)
        leaveSongPosition();
    transportRolling = rolling;
    nextSongSample = songSample + numSamples;
}

void ZalAudioProcessor::leaveSongPosition() noexcept
{
    engine->leaveSongPosition();
    for (auto* effect : effects)
        effect->leaveSongPosition();
}

void ZalAudioProcessor::passPendingParametersToSound() noexcept
{
    for (size_t word = 0; word < pendingSoundBits.size(); ++word)
    {
        if (pendingSoundBits[word].load (std::memory_order_relaxed) == 0)
            continue;
        auto bits = pendingSoundBits[word].exchange (0);
        while (bits != 0)
        {
            const int bit = juce::findHighestSetBit (bits);
            bits &= ~(1u << bit);
            const int index = (int) word * 32 + bit;
            if (index < numSynthParameters)
                engine->setParameter ((unsigned) index, getParameterPlainValue (index), 0);
        }
    }
}

void ZalAudioProcessor::processSpan (const float* const* inputs, float* const* outputs, int numSamples,
                                     int bufferOffset, bool lastSpan, const juce::MidiBuffer& midi,
                                     int numChannelsOut) noexcept
{
    for (auto it = midi.findNextSamplePosition (bufferOffset); it != midi.cend(); ++it)
    {
        const auto event = *it;
        if (! lastSpan && event.samplePosition >= bufferOffset + numSamples)
            break;
        const auto* bytes = event.data;
        const int size = event.numBytes;
        handleMidiMessage (size > 0 ? bytes[0] : 0, size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0,
                      event.samplePosition - bufferOffset);
    }

    engine->render (inputs, outputs, numSamples);

    // The effects work in place on the voice: with one output channel and a
    // host input, the input pair would otherwise replace the voice's right side.
    const float* const voice[2] { outputs[0], outputs[1] };
    for (auto* effect : effects)
        effect->process (voice, outputs, numSamples);

    float* left = outputs[0];
    float* right = outputs[1];
    if (numChannelsOut == 1)
    {
        for (int k = 0; k < numSamples; ++k)
            left[k] = juce::jlimit (-1.0f, 1.0f, (left[k] + right[k]) * 0.5f);
    }
    else
    {
        juce::FloatVectorOperations::clip (left, left, -1.0f, 1.0f, numSamples);
        juce::FloatVectorOperations::clip (right, right, -1.0f, 1.0f, numSamples);
    }
}

namespace
{
std::atomic<ZalAudioProcessor::EditorFactory> editorFactory { nullptr };
}

void ZalAudioProcessor::setEditorFactory (EditorFactory factory)
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* ZalAudioProcessor::createEditor()
{
    if (! constructionFinished)
        return nullptr;

    // Without the user interface (the processor's own tests) the framework's
    // generic editor lists the parameters.
    juce::AudioProcessorEditor* editor = editorFactory != nullptr ? editorFactory (*this) : nullptr;
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*this);
    if (wrapperType == wrapperType_Standalone && juce::TopLevelWindow::getNumTopLevelWindows() == 1)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (0))
            if (auto* document = dynamic_cast<juce::DocumentWindow*> (window); document != nullptr && ! document->isUsingNativeTitleBar())
            {
                // A title bar change on the desktop makes a new window and shows it: at start,
                // a window that flashed up and went again. The program's window is still hidden
                // here, so it leaves the desktop until it is shown.
                if (! document->isVisible())
                    document->removeFromDesktop();
                document->setUsingNativeTitleBar (true);
            }

    editor->addComponentListener (&editorWatcher);
    editorWatcher.open.store (true);
    return editor;
}

void ZalAudioProcessor::timerCallback()
{
    // An idle instance's tick ends here: no lock, no write.
    if (! handOverPending.load (std::memory_order_relaxed) || ! handOverPending.exchange (false, std::memory_order_acq_rel))
        return;

    {
        const juce::ScopedLock hold (programStateLock);
        applyPendingChanges();
    }
    // Outside the lock: a host may answer the announcement by waiting for its
    // own lock, which one of its threads may hold while it waits for ours.
    if (hostAnnouncementPending.load() && ! hostMayHearValues())
        markHandOverPending(); // asked again next turn
    else if (hostAnnouncementPending.exchange (false))
        announceParametersToHost();
}

bool ZalAudioProcessor::hostMayHearValues() const noexcept
{
    // Longer than any pause between this processor's return and the
    // wrapper's end of the call.
    constexpr juce::uint32 quietAfterStateCallMs = 50;
    if (hostStateCallsUnderWay.load() > 0)
        return false;
    return juce::Time::getMillisecondCounter() - hostStateCallEndedAt.load() >= quietAfterStateCallMs;
}

void ZalAudioProcessor::requestHostAnnouncement() noexcept
{
    hostAnnouncementPending.store (true);
    markHandOverPending();
}

namespace
{
thread_local int hostRequestDepth = 0;
}

ZalAudioProcessor::HostRequest::HostRequest() { ++hostRequestDepth; }
ZalAudioProcessor::HostRequest::~HostRequest() { --hostRequestDepth; }
bool ZalAudioProcessor::HostRequest::isActive() { return hostRequestDepth > 0; }

bool ZalAudioProcessor::takeUntoldValue (ParameterBits& bits, int i, float& value)
{
    const auto bit = 1u << (i % 32);
    if ((bits[(size_t) i / 32].fetch_and (~bit) & bit) == 0)
        return false;
    value = hostParameters.getUnchecked (i)->getValue();
    if (value == hostToldValues[(size_t) i].load())
        return false;
    // Stored before the host has it: the host may hand it back with a
    // block that begins while the listeners are still being told.
    hostToldValues[(size_t) i].store (value);
    announcedValues[(size_t) i].store (value);
    announcedAtBlock[(size_t) i].store (blocksBegun.load());
    return true;
}

void ZalAudioProcessor::announceParametersToHost()
{
    // Each loaded value the host lacks goes to the processor's listeners (the
    // VST3 controller passes it on to the host); the processor itself already
    // plays these values. A load the host did not ask for is told as the
    // player's edit, one gesture a value, as a host records a knob turned.
    bool anyAnnounced = false;
    announcingThread.store (juce::Thread::getCurrentThreadId());
    for (int i = 0; i < hostParameters.size(); ++i)
    {
        float value = 0.0f;
        if (! takeUntoldValue (loadedUntoldBits, i, value))
            continue;
        auto* parameter = hostParameters.getUnchecked (i);
        parameter->beginChangeGesture();
        parameter->sendValueChangedMessageToListeners (value);
        parameter->endChangeGesture();
        anyAnnounced = true;
    }
    announcingThread.store (nullptr);

    // The wrapper's program parameter follows the current program, as an
    // edit where the host does not have it yet. When it did not have it,
    // the host re-reads every value from the VST3 controller there and then,
    // and the controller gets the values told below only once the host hands
    // them back: told first, a block in between could take them to the host
    // before that re-read put the older values over them.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));

    // A load the host asked for is told from a thread of its own: the VST3
    // controller passes values it hears off JUCE's message thread to the host
    // as the processor's output with the next block, which sets the host's
    // copy without an edit (Ardour marks its chosen preset modified at an edit).
    if (std::any_of (hostAskedUntoldBits.begin(), hostAskedUntoldBits.end(), [] (auto& bits) { return bits.load() != 0; }))
    {
        std::thread teller ([this, &anyAnnounced] {
            announcingThread.store (juce::Thread::getCurrentThreadId());
            for (int i = 0; i < hostParameters.size(); ++i)
            {
                float value = 0.0f;
                if (! takeUntoldValue (hostAskedUntoldBits, i, value))
                    continue;
                hostParameters.getUnchecked (i)->sendValueChangedMessageToListeners (value);
                anyAnnounced = true;
            }
            announcingThread.store (nullptr);
        });
        teller.join();
    }

    // Views bound to parameters mark what changed as the values arrive and
    // apply it on their next update.
    if (anyAnnounced)
        broadcast ([] (Listener& l) { l.programDataChanged(); });
}

void ZalAudioProcessor::applyPendingChanges()
{
    for (size_t word = 0; word < pendingParameterBits.size(); ++word)
    {
        auto bits = pendingParameterBits[word].exchange (0);
        while (bits != 0)
        {
            const int bit = juce::findHighestSetBit (bits);
            bits &= ~(1u << bit);
            const int index = (int) word * 32 + bit;
            if (index < numHostParameters)
                applyParameterChange (index, false);
        }
    }

    // Taken whole: a change the audio thread stores meanwhile waits for the next turn.
    const int program = pendingProgramChange.exchange (-1);
    if (program >= 0)
        loadBankProgram (program);
}
