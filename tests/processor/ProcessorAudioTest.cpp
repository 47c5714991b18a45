#include "ProcessorFixture.h"

#include <cmath>

using namespace zaltest;

namespace
{
// Fundamental by autocorrelation over 40-2000 Hz, refined by a parabola.
double estimatePitch (const float* x, int n, double rate)
{
    const int minLag = (int) (rate / 2000.0);
    const int maxLag = (int) (rate / 40.0);
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (int i = 0; i + lag < n; ++i)
            r[(size_t) lag] += (double) x[i] * x[i + lag];
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;
    // The first peak close to the best one avoids octave errors.
    for (int lag = minLag; lag < best; ++lag)
        if (r[(size_t) lag] > 0.9 * r[(size_t) best] && r[(size_t) lag] >= r[(size_t) lag - 1]
            && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            best = lag;
            break;
        }
    const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return rate / (best + shift);
}
} // namespace

// Guards against a note with breath staying silent, sounding off pitch or
// leaving the [-1, 1] range.
TEST (ProcessorAudio, NoteWithBreathSoundsInTuneWithinRange)
{
    auto processor = makeReadyProcessor();
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
        processor->setFxBypass (e, true); // the pitch of the voice itself
    auto out = render (*processor, 200, noteWithBreath (69));
    EXPECT_GT (peak (out), 0.05f);
    EXPECT_LE (peak (out), 1.0f);

    const int start = out.getNumSamples() / 2;
    const double f = estimatePitch (out.getReadPointer (0, start), 8192, testRate);
    EXPECT_NEAR (1200.0 * std::log2 (f / 440.0), 0.0, 5.0) << f << " Hz";
}

// Guards against samples outside [-1, 1] reaching the host when the voice is
// driven far beyond full scale.
TEST (ProcessorAudio, EverySampleIsClippedToUnitRange)
{
    auto processor = makeReadyProcessor();
    driveBeyondFullScale (*processor);
    auto out = render (*processor, 100, noteWithBreath (48));
    EXPECT_EQ (peak (out), 1.0f);
}

// Guards against the single-channel mix being anything but the clamped mean
// of what the stereo processor delivers.
TEST (ProcessorAudio, OneOutputChannelCarriesTheMeanOfBoth)
{
    auto stereo = makeReadyProcessor (false, 2);
    auto mono = makeReadyProcessor (false, 1);
    const auto a = render (*stereo, 60, noteWithBreath (60), 2);
    const auto m = render (*mono, 60, noteWithBreath (60), 1);
    ASSERT_GT (peak (m), 0.01f);
    ASSERT_LT (peak (a), 1.0f); // unclipped, so the mean is comparable
    for (int k = 0; k < m.getNumSamples(); ++k)
        ASSERT_NEAR (m.getSample (0, k), 0.5f * (a.getSample (0, k) + a.getSample (1, k)), 1e-6f) << k;
}

// Guards against a long single-channel block being dropped with its MIDI (a
// lost note-off leaves a stuck note): it must sound exactly like the same
// events in scratch-sized blocks.
TEST (ProcessorAudio, LongSingleChannelBlocksKeepTheirMidi)
{
    constexpr int longBlock = 6000;
    constexpr int span = ZalAudioProcessor::monoScratchSize;
    auto whole = makeReadyProcessor (false, 1, testRate, longBlock);
    auto split = makeReadyProcessor (false, 1, testRate, span);

    auto events = [] (int shift)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127), 100 - shift);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 100 - shift);
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), 4500 - shift);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 0), 4500 - shift);
        return midi;
    };

    juce::AudioBuffer<float> big (1, longBlock);
    big.clear();
    auto all = events (0);
    whole->processBlock (big, all);

    juce::AudioBuffer<float> joined (1, longBlock);
    for (int start = 0; start < longBlock; start += span)
    {
        const int len = juce::jmin (span, longBlock - start);
        juce::AudioBuffer<float> part (1, len);
        part.clear();
        juce::MidiBuffer midi;
        for (const auto m : all)
            if (m.samplePosition >= start && m.samplePosition < start + len)
                midi.addEvent (m.getMessage(), m.samplePosition - start);
        split->processBlock (part, midi);
        joined.copyFrom (0, start, part, 0, 0, len);
    }

    EXPECT_GT (big.getMagnitude (0, 100, 4000), 0.01f);
    for (int k = 0; k < longBlock; ++k)
        ASSERT_EQ (big.getSample (0, k), joined.getSample (0, k)) << k;

    // After the note-off the voice dies away instead of hanging on.
    const auto tail = render (*whole, 40, {}, 1, longBlock);
    EXPECT_LT (tail.getMagnitude (0, tail.getNumSamples() - longBlock, longBlock), 1e-4f);
}

// Guards against a host with no output channel crashing the processor or
// writing into the input channels it passes, and against the processor not
// playing once the host gives it outputs again.
TEST (ProcessorAudio, NoOutputChannelProcessesNothing)
{
    auto processor = makeReadyProcessor (false, 0);
    juce::AudioBuffer<float> none (0, testBlock);
    auto midi = noteWithBreath (60);
    processor->processBlock (none, midi);

    juce::AudioBuffer<float> inputs (2, testBlock);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < testBlock; ++k)
            inputs.setSample (c, k, 0.25f * (float) std::sin (0.01 * (k + 100 * c)));
    juce::AudioBuffer<float> passed (inputs);
    midi = noteWithBreath (62);
    processor->processBlock (passed, midi);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < testBlock; ++k)
            ASSERT_EQ (passed.getSample (c, k), inputs.getSample (c, k)) << c << ", " << k;

    processor->setPlayConfigDetails (2, 2, testRate, testBlock);
    processor->prepareToPlay (testRate, testBlock);
    EXPECT_GT (peak (render (*processor, 8, noteWithBreath (60))), 0.01f);
}
