/*
 * Renders one breath-controlled note through the processor offline and takes numbers from the
 * audio: pitch, level and the largest jump between samples. The render comes back as a stereo
 * buffer, which the measuring functions only read, addressing it by sample index. Nothing is
 * shared between calls except the processor's own state. playSwell does not prepare the processor,
 * so that must be done beforehand for the same rate and block size.
 */
#include "SoundMeasure.h"

#include <cmath>
#include <vector>

namespace zalmeasure
{
juce::AudioBuffer<float> playSwell (ZalAudioProcessor& processor, int note, double rate, int block,
                                    double seconds, double releaseSeconds)
{
    const int total = (int) (seconds * rate);
    // The note ends when the 0.4 s breath fall is over; if that lies past the rendered blocks, no
    // note-off is sent.
    const int noteOff = (int) ((releaseSeconds + 0.4) * rate);
    juce::AudioBuffer<float> all (2, total);
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < total; start += block)
    {
        juce::MidiBuffer midi;
        const double t = start / rate;
        // Expects releaseSeconds of at least 0.6, otherwise the breath jumps when the rise ends.
        const double breath = t < 0.6 ? t / 0.6
                                      : (t < releaseSeconds ? 1.0 : juce::jmax (0.0, 1.0 - (t - releaseSeconds) / 0.4));
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, juce::jlimit (1, 127, (int) std::lround (breath * 127))), 0);
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        // The offset is relative to the block: note-off 115200 with blocks of 500 goes into the
        // block at 115000, at offset 200.
        if (start <= noteOff && noteOff < start + block)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), noteOff - start);
        buffer.clear();
        processor.processBlock (buffer, midi);
        // The last block is processed whole, but only what fits is kept.
        const int n = juce::jmin (block, total - start);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, start, buffer, c, 0, n);
    }
    return all;
}

double detectFrequency (const juce::AudioBuffer<float>& audio, int from, int length, double rate)
{
    std::vector<double> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = audio.getSample (0, from + i) + audio.getSample (1, from + i);
    const int minLag = (int) (rate / 2500.0), maxLag = (int) (rate / 25.0);
    // Room for lag maxLag + 1, the right neighbour of the last candidate.
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double s = 0, e1 = 0, e2 = 0;
        for (int i = 0; i + lag < length; ++i)
        {
            s += x[(size_t) i] * x[(size_t) (i + lag)];
            e1 += x[(size_t) i] * x[(size_t) i];
            e2 += x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        // Dividing by both energies keeps long lags, which sum fewer products, comparable; the
        // tiny term makes silence 0 and not 0/0.
        r[(size_t) lag] = s / std::sqrt (e1 * e2 + 1e-30);
        best = std::max (best, r[(size_t) lag]);
    }
    // The first peak close to the best one: the period, not a multiple of it.
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
        // A parabola through three points places the peak between lags: 0.90, 1.00, 0.96 around
        // lag 100 give about 100.21.
        if (b > 0.9 * best && b >= a && b >= c)
            return rate / (lag + (a - c) / (2.0 * (a - 2.0 * b + c) + 1e-30));
    }
    return 0.0;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0;
    for (int c = 0; c < 2; ++c)
        for (int n = from; n < to; ++n)
            sum += (double) audio.getSample (c, n) * audio.getSample (c, n);
    // Silence reads -200 dB; to must exceed from.
    return 10.0 * std::log10 (sum / (2.0 * (to - from)) + 1e-20);
}

float largestStep (const juce::AudioBuffer<float>& audio, int numSamples)
{
    float step = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int n = 1; n < juce::jmin (numSamples, audio.getNumSamples()); ++n)
            step = std::max (step, std::abs (audio.getSample (c, n) - audio.getSample (c, n - 1)));
    return step;
}
} // namespace zalmeasure
