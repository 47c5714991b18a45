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
// How far a host's wrap may land from its loop points beyond a block's length
// (its rounding of beats to samples).
constexpr double loopWrapSlackSeconds = 0.001;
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
    hostCallBegins();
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
}

void ZalAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    if (connectionWaitsForPlay.load (std::memory_order_relaxed) && connectionWaitsForPlay.exchange (false))
        markHandOverPending();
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

// The song position in beats: the host's, else from its samples and tempo.
juce::Optional<double> songBeatOf (const juce::AudioPlayHead::PositionInfo& position, double sampleRate)
{
    if (const auto beats = position.getPpqPosition())
        return *beats;
    const auto samples = position.getTimeInSamples();
    const auto bpm = position.getBpm();
    if (samples && bpm && *bpm > 0.0)
        return (double) *samples / sampleRate * *bpm / 60.0;
    return {};
}

// A jump back while the host says it loops: is it the loop's wrap? Where the
// host gives its loop points and the beats can be measured, the block before
// ended within a block of the loop's end and this one starts within a block
// of its start (a host wraps between blocks or inside one); anything else is
// a locate. Without them every jump back is the wrap.
bool isLoopWrap (const juce::AudioPlayHead::PositionInfo& position, juce::Optional<double> beat,
                 juce::Optional<double> beatBefore, juce::Optional<double> reachBeats)
{
    const auto loop = position.getLoopPoints();
    if (! loop || ! (loop->ppqEnd > loop->ppqStart) || ! beat || ! beatBefore || ! reachBeats)
        return true;
    return std::abs (*beatBefore - loop->ppqEnd) <= *reachBeats && std::abs (*beat - loop->ppqStart) <= *reachBeats;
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
    // everything runs on unbroken, through a start, a loop or a locate. A
    // loop's wrap keeps the controllers the player holds.
    const double rate = getSampleRate();
    const auto songSample = rolling ? songSampleOf (*position, rate) : 0;
    const bool jumped = rolling && transportRolling && songSample != nextSongSample;
    const auto beat = rolling ? songBeatOf (*position, rate) : juce::Optional<double>();
    const auto bpm = rolling ? position->getBpm() : juce::Optional<double>();
    if (rolling && (! transportRolling || jumped))
    {
        const bool wrapped = jumped && songSample < nextSongSample && position->getIsLooping()
                             && isLoopWrap (*position, beat, nextSongBeat, wrapReachBeats);
        const auto controllers = wrapped ? ZalCore::HeldControllers::keep : ZalCore::HeldControllers::reset;
        if ((double) quietSamples >= restartQuietSeconds * rate && engine->restartAtSongPosition (songSample, controllers))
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
    nextSongBeat = {};
    wrapReachBeats = {};
    if (beat && bpm && *bpm > 0.0)
    {
        const double beatsPerSample = *bpm / 60.0 / rate;
        nextSongBeat = *beat + numSamples * beatsPerSample;
        wrapReachBeats = (numSamples + loopWrapSlackSeconds * rate) * beatsPerSample;
    }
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
        writeQuietValuesToHostCopy();
        tellEditsToHost();
    }
    // Outside the lock: the host reads the values inside this call, perhaps
    // waiting for its own lock, which one of its threads may hold while it
    // waits for ours.
    askHostToReadQuietValues();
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
