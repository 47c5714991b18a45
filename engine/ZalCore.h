#pragma once

#include "engine/DspState.h"
#include "engine/EngineEvents.h"
#include "engine/LadderPair.h"
#include "engine/LockFreeQueue.h"
#include "engine/OscillatorBank.h"
#include "engine/ParameterInfo.h"
#include "engine/ZalProgram.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class WaveTableClaim;

// The monophonic synthesis engine: event rings, parameter model and program,
// voice state and render.
//
// Threads: any thread may set parameters and queue MIDI. The audio thread
// (the one that renders; call beginAudioBlock() at the start of every audio
// callback, before queuing that block's MIDI) pushes onto its own rings
// without locking; every other thread pushes onto a second pair of rings,
// serialised among those threads by a mutex the audio thread never takes.
// Only the audio thread consumes, except applyAllParameters() before audio
// has started, when no render can run.
class ZalCore
{
public:
    using DataEvent = ::DataEvent;
    using NoteEvent = ::NoteEvent;
    using DspState = ::DspState;

    static constexpr uint32_t queueCapacity = 8192;
    static constexpr int numRampSlots = 16;
    // The grid, in samples of the running count, of the voice's keep-alive.
    static constexpr int chunkSize = 64;

    struct Ramp
    {
        float* target;
        float endValue;
        float increment;
        int samplesLeft;
    };

    ZalCore();
    ~ZalCore();
    ZalCore(const ZalCore&) = delete;
    ZalCore& operator=(const ZalCore&) = delete;

    // Lifecycle ---------------------------------------------------------
    void initialise();
    void reset();
    void prepare(double newSampleRate);
    void resetVoice();
    // What a restart does with the controllers the player holds: a start or
    // a locate puts them where a fresh engine has them (a host resends none
    // there); the wrap of a host's loop keeps them, as playing on would.
    enum class HeldControllers { reset, keep };
    // Audio thread, between beginAudioBlock() and the block's MIDI: the host's
    // transport starts rolling, or jumps, to this song position (host
    // samples). Only a silent voice starts afresh (true): its controllers
    // as `controllers` says, its LFOs and keep-alive grid placed by the song
    // position, and from then on, while it rests, its LFOs stand where the
    // song has them at each grid point, however long it rolled silently
    // before. One that sounds runs on untouched (false).
    bool restartAtSongPosition(int64_t songSample, HeldControllers controllers = HeldControllers::reset);
    // Audio thread: the transport stopped, or jumped while the voice sounded;
    // the LFOs run on by themselves.
    void leaveSongPosition() { followingSong = false; }
    void setTuning(double frequency);
    void setBreathController(int number) { breathController = number; }
    void setVibratoController(int number) { vibratoController = number; }
    void setGlideController(int number) { glideController = number; }

    // Parameter table and text ------------------------------------------
    static int getNumParameters() { return 200; }
    static const ParameterInfo* getParameterInfo(unsigned index);
    static const char* const* getParameterChoices(unsigned index, int& count);
    static std::string parameterValueToText(unsigned index, float value);
    static float parameterTextToValue(unsigned index, const char* text);
    float getParameter(unsigned index) const;
    std::string getParameterText(unsigned index) const;

    // Parameters --------------------------------------------------------
    void setParameter(unsigned index, float value, unsigned sampleOffset = 0);
    // Stores a program value (clamped) for readers at once, without passing
    // it to the voice: any thread, no lock. The voice takes it from a later
    // setParameter with the same value on the audio thread.
    void storeParameterValue(unsigned index, float value);
    void applyAllParameters();
    static float clampParameter(unsigned index, float value);

    void setOscSemi(int osc, float x);
    void setOscTune(int osc, float x);
    void setOscSawLevel(int osc, float x);
    void setOscTriLevel(int osc, float x);
    void setOscPwmLevel(int osc, float x);
    void setOscPwmWidth(int osc, float x);
    void setOscOutput1(int osc, float x);
    void setOscOutput2(int osc, float x);
    void setNoiseLevel(float x);
    void setNoiseLoFi(float x);
    void setFilterFrequency(int filter, float x);
    void setFilterResonance(int filter, float x);
    void setFilterKeyTrack(int filter, float x);
    void setFilterBreath(int filter, float x);
    void setFilter3Enabled(float x);
    void setFilter3Stage(float x);
    void setFilter3Frequency(float x);
    void setFilter3Resonance(float x);
    void setFilter3Mix(float x);
    void setAmpLevel(int amp, float x);
    void setAmpBreath(int amp, float x);
    void setEgAttack(int eg, float x);
    void setEgDecay(int eg, float x);
    void setEgSustain(int eg, float x);
    void setEgRelease(int eg, float x);
    void setEgRetrigger(int eg, float x);
    void setLfoWaveform(int lfo, float x);
    void setLfoKeySync(int lfo, float x);
    void setLfoBpmSync(int lfo, float x);
    void updateLfoSpeed(int lfo);
    void updateLfoBeat(int lfo);
    void updateLfoSyncedRate(int lfo);
    void updateLfoFreeRate(int lfo);
    void setTranspose(float x);
    void setPitchBendRange(float x);
    void setGlideMidiEnabled(float x);
    void setGlideMode(float x);
    void setGlideSpeed(float x);
    void setGlideMinimumSpeed(float x);
    void setEqLowGain(float x);
    void setEqHighGain(float x);
    void setExciterFrequency(float x);
    void setExciterMix(float x);
    void setEnhancerDelayL(float x);
    void setEnhancerDelayR(float x);
    void setEnhancerMix(float x);
    void setMasterTune(float x);
    void setMasterLevel(float x);
    void setGateOpenSmoothTime(float x);
    void setGateCloseSmoothTime(float x);
    void setPitchBendSmoothTime(float x);
    void setBreathSmoothTime(float x);
    void setGlideSmoothTime(float x);

    // Routing -----------------------------------------------------------
    void setModSource1(int slot, float x);
    void setModSource2(int slot, float x);
    void setModDestination(int slot, float x);
    void setModDepth(int slot, float x);
    void setAmpBreathSubMod(int amp, float x);
    void setFilterBreathSubMod(int filter, float x);
    void setFilterType(int filter, float x);
    void setFilterConnection(float x);
    void setOscSync(int osc, float x);
    void setOscWaveform2(int osc, float x);
    void resetModulationRouting();

    // Shelving equaliser coefficients (gain in dB, pre-warp K).
    static void computeLowShelf(double gainDb, double prewarp, float& b0, float& b1, float& a1);
    static void computeHighShelf(double gainDb, double prewarp, float& b0, float& b1, float& a1);

    // MIDI and notes ----------------------------------------------------
    void handleMidiMessage(unsigned status, unsigned data1, unsigned data2, unsigned sampleOffset);
    void handleController(int channel, int number, int value, unsigned sampleOffset);
    void setPitchBend(int bend, unsigned sampleOffset);
    void setBreath(int value, unsigned sampleOffset);
    void setBreathFine(int value);
    void queueNoteOn(int channel, int note, int velocity, unsigned sampleOffset);
    void queueNoteOff(int channel, int note, unsigned sampleOffset);
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void allNotesOff();
    void retriggerEnvelope(int eg);

    // Program -----------------------------------------------------------
    int saveProgramToXml(char*& out) const;
    bool loadProgramFromXml(const char* text);
    void setProgram(const ZalProgram& newProgram);
    std::string getProgramName() const { return program.name; }
    std::string getProgramComment() const { return program.comment; }
    void setProgramName(const std::string& text);
    void setProgramAuthor(const std::string& text);
    void setProgramComment(const std::string& text);

    // Events and ramps --------------------------------------------------
    void pushData(float* target, float value, unsigned sampleOffset);
    void pushDataInt(int32_t* target, int32_t value, unsigned sampleOffset);
    void pushDataPointer(void* pointerField, void* pointerValue);
    void pushNoteEvent(int channel, int note, int velocity, unsigned sampleOffset);
    void pushRampEvent(float endValue, float* target, float seconds, unsigned sampleOffset);
    void processNoteEvents(unsigned limit);
    void processDataEvents(unsigned limit);
    void startRamp(float endValue, float* target, float seconds);
    void stepRamps();
    void resetRamps();
    // Every ramp jumps to its end value and frees its slot.
    void finishRamps();
    // The ramp on this field, if any, stops where it is.
    void cancelRamp(const float* target);

    // Audio thread ------------------------------------------------------
    // Marks the calling thread as the audio thread for this block: its
    // pushes then take the lock-free rings of their own.
    void beginAudioBlock();
    void render(const float* const* inputs, float* const* outputs, int numSamples);
    // The LFO's mean output since the last read of either kind, or the last
    // mean when no sample was rendered since.
    float getLfoDisplayValue(int lfo);
    // The LFO's output sum and sample count since the last read of either
    // kind, both reset: for readers that average over their own windows.
    void takeLfoDisplaySum(int lfo, double& sum, int64_t& count);

    // Diagnostics: events dropped because a ring was full (any thread).
    uint32_t getDroppedEventCount() const { return droppedEvents.load(std::memory_order_relaxed); }
    bool isParameterResyncPending() const { return resyncPending.load(std::memory_order_acquire); }

    // Shared wave tables: [family][note] pointers to one 8192-sample period,
    // or null until every table holds its final samples (acquire order).
    using WaveTableRow = float* [192];
    static const WaveTableRow* readyWaveTables();
    static bool wavesReady() { return readyWaveTables() != nullptr; }
    // The shared tables are being generated (no usable cache), not loaded.
    static bool wavesBeingGenerated();
    // Builds or loads the shared tables for this engine's rate (loading thread).
    void initWaveTables();
    // Engines whose table set-up has run; the set-up's progress text.
    static int instanceCount();
    static std::string waveStatusText();

    // Constant sources the routing pointers may aim at.
    static float modZero, modOne;
    static float egOne, egThreeQuarters, egZeroLevel, egZeroCurve;
    static const float filterCutoffSemitones[101];
    static const float lfoBeatLengths[23];

    // Members -----------------------------------------------------------
    bool initialised = false;
    double sampleRate = 44100.0;
    int32_t oversampling = 4;
    double tempo = 120.0;
    std::atomic<double> referencePitch { 440.0 };
    std::atomic<float> tuningOffset { 0.0f };

    struct DspStateDeleter { void operator()(DspState*) const; };
    std::unique_ptr<DspState, DspStateDeleter> dspState;
    std::unique_ptr<float[]> tableBlock;
    Ramp ramps[numRampSlots];
    float rampDummy = 0.0f;
    uint32_t runningRamps = 0; // bit i set while ramps[i] has samples left

    std::atomic<int32_t> breathController { 2 };
    std::atomic<int32_t> vibratoController { 1 };
    std::atomic<int32_t> glideController { 5 };
    std::atomic<int32_t> pitchBendValue { 0 };
    std::atomic<int32_t> breathMsb { 0 };
    std::atomic<int32_t> breathLsb { 0 };
    std::atomic<int32_t> vibratoValue { 0 };
    std::atomic<int32_t> glideValue { 0 };
    std::atomic<int32_t> glideSwitchValue { 127 };

    ZalProgram program;
    float* tables[10] = {};

    // Table block layout.
    static constexpr int tableSizes[10] = { 192, 174, 174, 174, 174, 101, 101, 101, 101, 193 };
    static constexpr int tableBlockSize = 1485;
    enum TableIndex { noteIncrementTable = 0, fineTuneTable = 1, filterTTable = 2, filterGTable = 3, filterATable = 4,
                      attackRateTable = 5, decayRateTable = 6, lfoRateTable = 7, glideRateTable = 8 };

private:
    struct EventLane
    {
        LockFreeQueue<DataEvent, queueCapacity> data;
        LockFreeQueue<NoteEvent, queueCapacity> notes;
    };

    enum class Drop { silent, dataFull, noteFull };

    bool onAudioThread() const;
    void pushDataEvent(const DataEvent& event, Drop report);
    void pushNoteOrRamp(const NoteEvent& event);
    void recordDrop(Drop report, bool resync);
    void applyDataEvent(const DataEvent& event);
    void applyNoteEvent(const NoteEvent& event);
    void drainNotes(EventLane& lane, unsigned limit);
    void drainData(EventLane& lane, unsigned limit);
    void resyncParameters();
    void dispatchParameter(unsigned index, float x);
    void ramp(float* field, float value, float seconds = 0.05f);
    void both(float* target, float* smoothed, float value);
    void storeDirect(float* field, float value);
    float programValue(unsigned index) const;
    void releaseVoice();
    // The voice's running state as a freshly prepared engine has it; the
    // parameters' targets and the controllers stay.
    void clearVoice();
    // What the voice made of the controllers as a fresh voice has it: the
    // vibrato's filters at rest, the glide switch on.
    void clearControllerPaths();
    // Breath and its fine part, vibrato, glide, the glide switch and the bend
    // as a fresh engine has them.
    void resetControllers();
    // The free-running LFOs on the song's grid: at a grid point each stands
    // where it would had it run from the song's start at its present rate;
    // from there the render steps it sample by sample. placeLfosOnSongGrid
    // takes a grid point; placeLfosAtSongPosition any song sample, with the
    // previous sample's output as well, as the render would leave both there.
    void placeLfosOnSongGrid(int64_t gridPoint);
    void placeLfosAtSongPosition(int64_t songSample);
    void clearDelayLines();
    void renderEvents(unsigned limit);
    // The earliest sample offset among the events queued (all lanes).
    unsigned nextEventDue() const;
    // The voice over samples [start, end) of the block; silence while it
    // rests, where only the LFOs and ramps run on.
    void renderVoice(const WaveTableRow* waves, const float* inLeft, const float* inRight, float* const* outputs,
                     int start, int end);
    void renderSilence(float* const* outputs, int start, int end);
    // On each chunkSize-th sample of the running count: a voice that holds a
    // key or a running envelope stays awake for tailLength samples more.
    void keepVoiceAlive();
    void runControlStage();
    void runLfos();

    // A host sample runs in two halves. The front half (control stage,
    // oscillator and filter set-up, oscillator steps) of sample n + 1 runs
    // between the ladder steps of sample n, so that the ladders' chain of
    // dependent steps overlaps it; then sample n's back half (routing,
    // decimation, filter 3, output stage) follows. What the back half reads
    // and the next front half changes is copied at the end of each front.
    struct BackInputs
    {
        float ampBreath[2], breath, ampSubMod[2], modAmpMaster, modAmp[2], ampLevel[2];
        float exciterFrequency, modExciterFrequency, exciterMix, modExciterMix;
        float enhancerMix, modEnhancerMix, enhancerDelay[2], modEnhancerDelay, masterLevel;
        float filter3Mix, modFilter3Mix, filter3Resonance, modFilter3Resonance, filter3Enabled;
        float filter3Frequency, modFilter3Frequency;
    };
    struct SampleInFlight
    {
        LadderPair ladders; // this sample's coefficients of filters 1 and 2
        alignas(16) float path1[4], path2[4], outGain[4];
        BackInputs back;
    };
    // Oscillator and filter set-up, the copy for the back half, then the ramps.
    void runFrontHalf(SampleInFlight& sample, const WaveTableRow* waves, float inputLeft, float inputRight);
    void runOscillatorSteps(SampleInFlight& sample, int from, int to);
    // Sample `current`'s ladder steps with `next`'s front half between them
    // (none when next is null), then its routing and decimation.
    void runLadderSteps(SampleInFlight& current, SampleInFlight* next, const WaveTableRow* waves, float nextLeft,
                        float nextRight);
    void runBackHalf(const SampleInFlight& sample, float& left, float& right);
    // input1 and input2: amplifier 1's and 2's inputs (as stored in ampInput).
    void runOutputStage(const BackInputs& in, float input1, float input2, float& left, float& right);

    // Samples rendered since the voice was last cleared (prepare, a reset, a
    // restart at a song position, which sets it to that position): the
    // grid on which the voice's keep-alive is decided.
    int64_t renderedSamples = 0;
    // Since a restart at a song position, renderedSamples counts song samples
    // (audio thread).
    bool followingSong = false;

    // Destination fields the modulation matrix wrote in the latest host
    // sample: the only ones that can be non-zero before its next pass.
    float* modWritten[8] = {};
    int modWrittenCount = 0;
    OscillatorBank oscillatorBank; // per-sample set-up of the four oscillators (audio thread)
    SampleInFlight inFlight[2];    // samples between their two halves (audio thread)
    EventLane controlLane; // every thread but the audio thread
    EventLane audioLane;   // the audio thread only
    std::mutex controlLaneMutex;
    std::atomic<std::thread::id> audioThread {};
    std::atomic<bool> audioLive { false };
    std::atomic<int> consumer { 0 }; // 0 none, 1 render, 2 another thread
    std::atomic<uint32_t> droppedEvents { 0 };
    std::atomic<bool> resyncPending { false };
    bool applyImmediately = false; // audio thread only, while resyncing
    std::unique_ptr<WaveTableClaim> waveClaim; // this engine's hold on the shared tables
    // Set once this engine's claim is counted: only then does the shared set
    // stay alive for its render (another engine may free a set it published).
    std::atomic<bool> holdsWaveTables { false };
    // The rate the tables are built for: written by prepare, read once by the
    // loading thread, which may run while prepare runs.
    std::atomic<double> tableBuildRate { 44100.0 };
};
