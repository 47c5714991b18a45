// Sample-rate set-up (lookup tables and rate-dependent coefficients) and
// the voice reset.
#include "engine/ZalCore.h"

#include "engine/ParameterTable.h"
#include "engine/SongPhase.h"
#include "engine/UsableSampleRate.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.1415926535;

double noteFrequency(int k) { return 440.0 * std::pow(2.0, (k - 69) / 12.0); }
double filterFrequency(int k) { return 440.0 * std::pow(2.0, (k - 93) / 12.0); }
}

void ZalCore::prepare(double newSampleRate)
{
    // Called while no render runs; a later render marks audio live again.
    audioLive.store(false, std::memory_order_release);

    const double fs = zal::usableSampleRate(newSampleRate);
    sampleRate = fs;
    tableBuildRate.store(fs);
    oversampling = fs < 50000.0 ? 4 : (fs < 100000.0 ? 2 : 1);
    const double R = oversampling * fs;

    for (int k = 0; k < 192; ++k)
        tables[noteIncrementTable][k] = static_cast<float>(noteFrequency(k) / fs);

    // Fine tune in 1/128 semitone steps.
    for (int j = 0; j < 128; ++j)
        tables[fineTuneTable][j] = static_cast<float>(std::pow(2.0, j / 1536.0));
    ++dspState->pitchTableGeneration;

    for (int k = 0; k < 173; ++k)
    {
        const double t = std::min(2.0 * std::min(filterFrequency(k), fs * 0.5 - 1.0) / R, 1.0);
        tables[filterTTable][k] = static_cast<float>(t);
        tables[filterGTable][k] = static_cast<float>(1.0 - std::exp(-pi * t * (0.9988 - 0.649 * t + 0.4955 * t * t + 1.873 * t * t * t)));
        tables[filterATable][k] = static_cast<float>(1.8409 * t - 3.9364 * t * t + 0.9968);
    }
    for (int table : { int(filterTTable), int(filterGTable), int(filterATable) })
        tables[table][173] = tables[table][172];

    for (int k = 0; k <= 100; ++k)
    {
        tables[attackRateTable][k] = static_cast<float>(std::pow(10.0, 2.551016901713846 - 0.03524176374259158 * k) / fs);
        tables[decayRateTable][k] = static_cast<float>(std::pow(10.0, 2.0556068658995925 - 0.029125878566535722 * k) / fs);
    }
    const float fsFloat = static_cast<float>(fs);
    for (int k = 0; k < 100; ++k)
        tables[lfoRateTable][k] = static_cast<float>(k * k) * 0.01f / fsFloat;
    tables[lfoRateTable][100] = tables[lfoRateTable][99];
    tables[glideRateTable][0] = 1.0f;
    for (int k = 1; k <= 100; ++k)
        tables[glideRateTable][k] = static_cast<float>(6666.666666666666 / (static_cast<double>(k) * k * fs));

    DspState& s = *dspState;
    // Every corner stays below Nyquist, or the filters turn unstable at low host rates.
    const double highestCorner = 0.49 * fs;
    s.eqLowPrewarp = std::tan(pi * std::min(s.eqLowFrequency, highestCorner) / fs);
    s.eqHighPrewarp = std::tan(1.57079632675 - pi * std::min(s.eqHighFrequency, highestCorner) / fs);

    // The decimator's 20 kHz corner, lowered below the host's Nyquist where that is lower.
    const double w = 2.0 * pi * std::min(20000.0, highestCorner) / R;
    const double alpha = std::sin(w) / 2.0;
    const double beta = 0.5 * (1.0 - alpha) / (1.0 + alpha);
    const double gamma = (0.5 + beta) * std::cos(w);
    for (int lane = 0; lane < 4; ++lane)
    {
        s.dcBlockerCoefficient[lane] = static_cast<float>(1.0 - 16.0 / fs);
        s.decimatorA1[lane] = static_cast<float>(0.5 + beta - gamma);
        s.decimatorA0[lane] = s.decimatorA2[lane] = static_cast<float>((0.5 + beta - gamma) / 2.0);
        s.decimatorB1[lane] = static_cast<float>(-2.0 * gamma);
        s.decimatorB2[lane] = static_cast<float>(2.0 * beta);
    }

    // The routing buffers are cut into slices of `oversampling` floats.
    s.oscPath1 = s.oscPathBuffer;
    s.oscPath2 = s.oscPathBuffer + oversampling;
    static constexpr int slices[7] = { 0, 2, 1, 3, 4, 5, 6 };
    for (int i = 0; i < 7; ++i)
        s.filterRoute[i] = s.filterRouteBuffer + slices[i] * oversampling;
    s.filterConnectionSourceA = s.filterRoute[0];
    s.filterConnectionSourceB = s.filterRoute[6];

    for (unsigned i = 0; i < ZalParameters::count; ++i)
        setParameter(i, programValue(i));

    s.tailLength = static_cast<int32_t>(1 - std::trunc(-0.2 * fs));
    glideSwitchValue = 127;
    s.glideSwitch = 1;

    const double u = std::tan(6.283185307 / fs);
    s.vibratoHighPassA = static_cast<float>((1.0 - u) / (1.0 + u));
    s.vibratoHighPassB0 = (s.vibratoHighPassA + 1.0f) * 0.5f;
    s.vibratoHighPassB1 = -s.vibratoHighPassB0;
    s.vibratoSmoothing = std::pow(std::pow(2.0f, -15.0f), 10.0f / fsFloat);
}

void ZalCore::resetVoice()
{
    audioLive.store(false, std::memory_order_release);
    clearVoice();
    clearControllerPaths();
    applyAllParameters();
    followingSong = false;
}

bool ZalCore::restartAtSongPosition(int64_t songSample, HeldControllers controllers)
{
    DspState& s = *dspState;
    const bool voiceIdle = s.tailSamplesLeft == 0 && s.heldKeys == 0
                           && std::atomic_ref<int32_t>(s.notePending).load(std::memory_order_acquire) == 0;
    // While the voice sounds its modulation and smoothing run on unbroken.
    if (!voiceIdle)
        return false;

    // Silent, so nothing is cut: the voice starts as a freshly prepared one
    // whose parameter ramps have run out, counting from the song position.
    finishRamps();
    clearVoice();
    const bool resetting = controllers == HeldControllers::reset;
    if (resetting)
        clearControllerPaths();
    applyAllParameters();
    int expected = 0;
    if (consumer.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        renderEvents(0);
        consumer.store(0, std::memory_order_release);
    }
    finishRamps();
    // At a start or a locate what the song sends from here on decides; what
    // came before is gone.
    if (resetting)
        resetControllers();
    renderedSamples = songSample;
    placeLfosAtSongPosition(songSample);
    followingSong = true;
    return true;
}

void ZalCore::clearControllerPaths()
{
    DspState& s = *dspState;
    s.vibratoHighPassInput = s.vibratoHighPassOutput = 0.0f;
    std::atomic_ref<float>(s.vibrato).store(0.0f, std::memory_order_relaxed);
    s.glideSwitch = 1;
}

void ZalCore::resetControllers()
{
    DspState& s = *dspState;
    s.breathTarget = s.breath = 0.0f;
    s.vibratoTarget = s.vibratoRaw = 0.0f;
    s.glideInputTarget = s.glideInput = 0.0f;
    s.pitchBendTarget = s.pitchBend = 0.0f;
    s.glideSwitch = 1;
    breathMsb = 0;
    breathLsb = 0;
    vibratoValue = 0;
    glideValue = 0;
    glideSwitchValue = 127;
    pitchBendValue = 0;
}

namespace
{
float lfoPhaseOnGrid(const DspState& s, int l, int64_t gridPoint)
{
    const auto phase = static_cast<float>(songTurn(static_cast<double>(s.lfoIncrement[l]), gridPoint));
    return phase < 1.0f ? phase : 0.0f;
}

// One lane of the render's LFO step (stepLfos), bit for bit: the output of
// phase p, and the next phase.
float lfoOutputAt(const DspState& s, int l, float p)
{
    const float saw = 1.0f - p;
    const float triangle = std::fabs(2.0f * p - 1.0f);
    const float square = p < 0.5f ? 1.0f : 0.0f;
    return saw * s.lfoSawWeight[l] + triangle * s.lfoTriWeight[l] + square * s.lfoSquareWeight[l];
}

float lfoPhaseAfter(const DspState& s, int l, float p)
{
    const float next = p + s.lfoIncrement[l];
    return next >= 1.0f ? next - std::floor(next) : next;
}
}

void ZalCore::placeLfosOnSongGrid(int64_t gridPoint)
{
    // A key-synced LFO follows its notes instead.
    DspState& s = *dspState;
    for (int l = 0; l < 2; ++l)
        if (s.lfoKeySync[l] == 0.0f)
            s.lfoPhase[l] = lfoPhaseOnGrid(s, l, gridPoint);
}

void ZalCore::placeLfosAtSongPosition(int64_t songSample)
{
    DspState& s = *dspState;
    // The previous sample's phase, stepped from its cell's grid point; the
    // modulation of this sample reads the output it gave.
    const int64_t previous = songSample - 1;
    const int64_t cellStart = previous - (previous & (chunkSize - 1));
    const bool onGrid = (songSample & (chunkSize - 1)) == 0;
    for (int l = 0; l < 2; ++l)
        if (s.lfoKeySync[l] == 0.0f)
        {
            float p = lfoPhaseOnGrid(s, l, cellStart);
            for (int64_t n = cellStart; n < previous; ++n)
                p = lfoPhaseAfter(s, l, p);
            s.lfoOutput[l] = lfoOutputAt(s, l, p);
            s.lfoPhase[l] = onGrid ? lfoPhaseOnGrid(s, l, songSample) : lfoPhaseAfter(s, l, p);
        }
}

void ZalCore::clearVoice()
{
    DspState& s = *dspState;
    // A note's gate and velocity ramps end with the note; the parameters'
    // ramps run on to the values they were heading for.
    cancelRamp(&s.gate);
    cancelRamp(&s.velocity);
    s.masterLevelSmoothed = 0.0f;

    std::memset(s.keyCount, 0, sizeof(s.keyCount));
    s.heldKeys = 0;
    s.currentNote = 60;
    s.glideNote = 60.0f;
    s.targetNote = 60.0f;
    s.glideDistance = s.glideDirection = 0.0f;
    s.pitch = 60.0f;
    s.velocityTarget = s.velocity = 0.0f;
    s.gateTarget = s.gate = 0.0f;
    s.tailSamplesLeft = 0;
    s.idle = true;
    renderedSamples = 0;

    s.breath = s.breathTarget;
    s.glideInput = s.glideInputTarget;
    s.pitchBend = s.pitchBendTarget;

    for (int o = 0; o < 4; ++o)
    {
        s.noiseStateA[o] = 0xEFCDAB89u;
        s.noiseStateB[o] = 0u; // as the engine is made
        s.noiseHoldCounter[o] = s.noiseHeld[o] = 0.0f;
        s.oscPhase[o] = 0.0f;
        s.oscSawOut[o] = s.oscTriOut[o] = s.oscPwmOut[o] = s.noiseOut[o] = s.oscOut[o] = 0.0f;
    }
    s.oscPwmWidth[2] = 0.0f;
    s.noteClockPhase = 0.0f;

    std::memset(s.filterRouteBuffer, 0, sizeof(s.filterRouteBuffer));
    for (auto* outputs : { s.filterLp24Out, s.filterLp12Out, s.filterHp12Out, s.filterBp12Out })
        std::memset(outputs, 0, sizeof(DspState::Lanes));
    std::memset(s.filterFeedback, 0, sizeof(s.filterFeedback));
    std::memset(s.filterY, 0, sizeof(s.filterY));
    std::memset(s.filterLastY4, 0, sizeof(s.filterLastY4));
    std::memset(s.filterSat, 0, sizeof(s.filterSat));
    for (int f = 0; f < 4; ++f)
        s.filterCutoffSmoothed[f] = s.filterResonanceSmoothed[f] = s.filterBreathSmoothed[f] = s.filterKeyTrackSmoothed[f] = 0.0f;

    std::memset(s.filter3State, 0, sizeof(s.filter3State));
    s.filter3UpdatePending = 0;
    s.filter3TapRead = 0;
    std::memset(s.filter3QueuedInput, 0, sizeof(s.filter3QueuedInput));
    std::memset(s.filter3QueuedCoefficient, 0, sizeof(s.filter3QueuedCoefficient));
    s.filter3EnabledSmoothed = s.filter3Enabled;
    s.filter3FrequencySmoothed = s.filter3Frequency;
    s.filter3ResonanceSmoothed = s.filter3Resonance;
    s.filter3MixSmoothed = s.filter3Mix;

    for (int a = 0; a < 4; ++a)
        s.ampLevelSmoothed[a] = s.ampBreathSmoothed[a] = 0.0f;

    for (int k = 0; k < 4; ++k)
    {
        s.egStage[k] = 4;
        s.egLevel[k] = 0.0f;
        s.egSegment[k] = 1.0f;
        s.egSustainSmoothed[k] = 0.0f;
        s.egRestartLevel[k] = s.egReleaseLevel[k] = 0.0f;
    }
    for (int l = 0; l < 4; ++l)
        s.lfoPhase[l] = s.lfoOutput[l] = 0.0f;
    // The display reader clears these from another thread.
    for (int l = 0; l < 2; ++l)
    {
        std::atomic_ref<double>(s.lfoDisplaySum[l]).store(0.0, std::memory_order_relaxed);
        std::atomic_ref<int64_t>(s.lfoDisplayCount[l]).store(0, std::memory_order_relaxed);
    }
    std::memset(s.modDepthSmoothed, 0, sizeof(s.modDepthSmoothed));
    s.eqX1 = s.eqHighY1 = s.eqLowY1 = 0.0f;

    clearDelayLines();

    for (int lane = 0; lane < 4; ++lane)
    {
        s.dcBlockerX1[lane] = s.dcBlockerY1[lane] = 0.0f;
        s.decimatorX1[lane] = s.decimatorX2[lane] = s.decimatorY1[lane] = s.decimatorY2[lane] = 0.0f;
        s.outputFrame[lane] = 0.0f;
    }
    s.decimatedA = s.decimatedB = 0.0f;
    s.ampInput[0] = s.ampInput[1] = 0.0f;

    // What the modulation matrix wrote last: read as sources before the
    // next sample writes them again.
    for (int w = 0; w < modWrittenCount; ++w)
        *modWritten[w] = 0.0f;
    modWrittenCount = 0;
}
