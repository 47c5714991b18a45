/*
 * Turns a timed event list, parsed from text or built in, into stereo audio by driving the engine
 * block by block. Events are first flattened into MIDI messages stamped with absolute sample
 * positions and sorted. The render loop then walks blocks and messages forward together, queuing
 * each block's messages before rendering it. Messages at or after the end of the render are not
 * sent.
 */
#include "engine/OfflineRender.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace OfflineRender
{
namespace
{
struct Midi
{
    long long sample;
    unsigned status, data1, data2;
};

// Breath curves become controller 2 messages every 5 ms.
void expandToMidi(const std::vector<Event>& events, double rate, std::vector<Midi>& out)
{
    // Rounds to the nearest sample, and negative times land on sample 0: 0.01 s at 44100 Hz gives
    // 441.
    const auto at = [rate](double t) { return static_cast<long long>(std::llround(std::max(0.0, t) * rate)); };
    const auto clamp7 = [](int v) { return static_cast<unsigned>(std::clamp(v, 0, 127)); };
    for (const Event& e : events)
    {
        switch (e.kind)
        {
            case Event::noteOn: out.push_back({ at(e.time), 0x90, clamp7(e.number), clamp7(e.value) }); break;
            case Event::noteOff: out.push_back({ at(e.time), 0x80, clamp7(e.number), 0 }); break;
            case Event::controller: out.push_back({ at(e.time), 0xB0, clamp7(e.number), clamp7(e.value) }); break;
            case Event::pitchBend:
            {
                // Shifted to 0..16383 and split into 7-bit halves, low half first: a centred bend
                // of 0 becomes 8192, sent as 0 and 64.
                const unsigned bend = static_cast<unsigned>(std::clamp(e.value, -8192, 8191) + 8192);
                out.push_back({ at(e.time), 0xE0, bend & 127, bend >> 7 });
                break;
            }
            case Event::breathCurve:
            {
                const double length = std::max(0.0, e.endTime - e.time);
                // Rounds down, so spacing can exceed 5 ms: 12 ms gives 2 steps, hence 3 messages 6
                // ms apart. At least one step keeps the division below valid; a curve ending
                // before it starts sends both values at its start time.
                const int steps = std::max(1, static_cast<int>(length / 0.005));
                for (int i = 0; i <= steps; ++i)
                {
                    const double f = static_cast<double>(i) / steps;
                    const int v = static_cast<int>(std::lround(e.value + (e.endValue - e.value) * f));
                    out.push_back({ at(e.time + length * f), 0xB0, 2, clamp7(v) });
                }
                break;
            }
        }
    }
    // Curves append messages that may overlap later events, while render() only moves forward, so
    // order matters. Stability keeps list order for messages on the same sample.
    std::stable_sort(out.begin(), out.end(), [](const Midi& a, const Midi& b) { return a.sample < b.sample; });
}
}

bool parseEvents(const std::string& text, std::vector<Event>& events, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        // Without a '#', find() gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind))
            continue;
        Event e;
        bool ok = false;
        if (kind == "on")
            ok = static_cast<bool>(in >> e.time >> e.number >> e.value), e.kind = Event::noteOn;
        else if (kind == "off")
            ok = static_cast<bool>(in >> e.time >> e.number), e.kind = Event::noteOff;
        else if (kind == "cc")
            ok = static_cast<bool>(in >> e.time >> e.number >> e.value), e.kind = Event::controller;
        else if (kind == "bend")
            ok = static_cast<bool>(in >> e.time >> e.value), e.kind = Event::pitchBend;
        else if (kind == "breath")
            ok = static_cast<bool>(in >> e.time >> e.endTime >> e.value >> e.endValue), e.kind = Event::breathCurve;
        // An unknown keyword leaves ok false and fails here too. Events read from earlier lines
        // stay in the caller's vector.
        if (!ok || !std::isfinite(e.time) || !std::isfinite(e.endTime))
        {
            error = "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
            return false;
        }
        events.push_back(e);
    }
    return true;
}

std::vector<Event> defaultEvents(double seconds)
{
    std::vector<Event> events;
    Event on;
    on.kind = Event::noteOn;
    on.number = 60;
    on.value = 100;
    events.push_back(on);
    Event swell;
    swell.kind = Event::breathCurve;
    swell.time = 0.0;
    swell.endTime = seconds * 0.4;
    swell.value = 0;
    swell.endValue = 110;
    events.push_back(swell);
    // For 10 seconds, breath rises until 4 s, holds at 110, then falls from 6 s to 8 s, where the
    // note ends; the last 2 s leave room for the release.
    Event fade = swell;
    fade.time = seconds * 0.6;
    fade.endTime = seconds * 0.8;
    fade.value = 110;
    fade.endValue = 0;
    events.push_back(fade);
    Event off;
    off.kind = Event::noteOff;
    off.time = seconds * 0.8;
    off.number = 60;
    events.push_back(off);
    return events;
}

Result render(ZalCore& engine, const std::vector<Event>& events, double sampleRate, double seconds, int blockSize)
{
    return render(engine, events, sampleRate, seconds, std::vector<int> { blockSize });
}

Result render(ZalCore& engine, const std::vector<Event>& events, double sampleRate, double seconds,
              const std::vector<int>& blockSizes)
{
    engine.prepare(sampleRate);
    engine.resetVoice();

    std::vector<Midi> midi;
    expandToMidi(events, sampleRate, midi);

    // A partial last sample is dropped, and a negative duration gives an empty result.
    const long long total = static_cast<long long>(std::max(0.0, seconds) * sampleRate);
    Result result;
    result.left.assign(static_cast<size_t>(total), 0.0f);
    result.right.assign(static_cast<size_t>(total), 0.0f);
    size_t next = 0;
    size_t block = 0;
    for (long long start = 0, length = 0; start < total; start += length, ++block)
    {
        // A size below 1 is raised to 1, since an empty block would never advance the loop. Sizes
        // 64 and 128 over 300 samples give blocks of 64, 128, 64 and 44.
        const int size = blockSizes.empty() ? 512 : std::max(1, blockSizes[block % blockSizes.size()]);
        length = std::min<long long>(size, total - start);
        engine.beginAudioBlock();
        // The index carries over between blocks, so each message is sent once: with blocks of 512,
        // sample 600 goes to the second block at offset 88.
        for (; next < midi.size() && midi[next].sample < start + length; ++next)
        {
            const long long offset = std::max(0LL, midi[next].sample - start);
            engine.handleMidiMessage(midi[next].status, midi[next].data1, midi[next].data2,
                                     static_cast<unsigned>(offset));
        }
        // The engine writes straight into the result at this block's position, so the vectors must
        // already have their full length.
        float* outputs[2] = { result.left.data() + start, result.right.data() + start };
        engine.render(nullptr, outputs, static_cast<int>(length));
    }
    return result;
}
}
