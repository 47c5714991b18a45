#pragma once

#include "engine/OfflineRender.h"
#include "engine/ZalCore.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine's reference renders: per case a program, a performance, a rate
// and block size, and every stride-th frame of the render scaled to the
// render's own peak as 16-bit values (finer than the -80 dB the comparison
// allows). Written by tools/reference_renders, read by the engine tests.
namespace ReferenceRenders
{
struct Case
{
    std::string name;
    double rate = 48000.0;
    int blockSize = 512;
    double seconds = 0.4;
    int stride = 1;
    float values[ZalProgram::numValues] = {};
    std::string events; // OfflineRender's event text
    float peak = 0.0f;  // largest magnitude of the whole render, both sides
    std::vector<int16_t> frames; // left, right of frames 0, stride, 2 * stride, ...
};

// A fresh engine with the case's program, so that no case depends on the
// ones before it. The shared wave tables must be ready.
inline std::unique_ptr<ZalCore> caseEngine(const Case& c)
{
    auto engine = std::make_unique<ZalCore>();
    engine->initialise();
    engine->initWaveTables();
    ZalProgram program;
    std::copy(std::begin(c.values), std::end(c.values), program.values);
    program.name = c.name;
    engine->setProgram(program);
    engine->resetVoice();
    return engine;
}

// The render of a case by a fresh engine, in the case's blocks or in blocks
// of the given sizes in turn; `moreEvents` (OfflineRender's event text)
// and `seconds` (when above 0) extend its performance.
inline OfflineRender::Result renderCase(const Case& c, const std::vector<int>& blockSizes = {},
                                        const std::string& moreEvents = {}, double seconds = 0.0)
{
    std::vector<OfflineRender::Event> events;
    std::string error;
    if (!OfflineRender::parseEvents(c.events + "\n" + moreEvents, events, error))
        return {};
    return OfflineRender::render(*caseEngine(c), events, c.rate, seconds > 0.0 ? seconds : c.seconds,
                                 blockSizes.empty() ? std::vector<int> { c.blockSize } : blockSizes);
}

inline float peakOf(const OfflineRender::Result& r)
{
    float peak = 0.0f;
    for (const auto* side : { &r.left, &r.right })
        for (float x : *side)
            peak = std::max(peak, std::fabs(x));
    return peak;
}

// The stored value of sample x, and back.
inline int16_t quantise(float x, float peak)
{
    if (!(peak > 0.0f))
        return 0;
    const float q = std::round(x / peak * 32767.0f);
    return static_cast<int16_t>(std::clamp(q, -32767.0f, 32767.0f));
}
inline float restore(int16_t q, float peak) { return static_cast<float>(q) * (peak / 32767.0f); }

constexpr const char* magic = "ZAL3 reference renders 1";

inline bool write(const juce::File& file, const std::vector<Case>& cases)
{
    juce::MemoryOutputStream raw;
    {
        juce::GZIPCompressorOutputStream out(raw, 9);
        out.writeString(magic);
        out.writeInt(static_cast<int>(cases.size()));
        for (const Case& c : cases)
        {
            out.writeString(juce::String(c.name));
            out.writeDouble(c.rate);
            out.writeInt(c.blockSize);
            out.writeDouble(c.seconds);
            out.writeInt(c.stride);
            for (float v : c.values)
                out.writeFloat(v);
            out.writeString(juce::String(c.events));
            out.writeFloat(c.peak);
            out.writeInt(static_cast<int>(c.frames.size()));
            for (int16_t q : c.frames)
                out.writeShort(q);
        }
        out.flush();
    }
    return file.replaceWithData(raw.getData(), raw.getDataSize());
}

// False when the file is missing or not of this form.
inline bool read(const juce::File& file, std::vector<Case>& cases)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return false;
    juce::MemoryInputStream raw(data, false);
    juce::GZIPDecompressorInputStream in(raw);
    if (in.readString() != magic)
        return false;
    const int count = in.readInt();
    if (count <= 0 || count > 10000)
        return false;
    cases.clear();
    for (int i = 0; i < count; ++i)
    {
        Case c;
        c.name = in.readString().toStdString();
        c.rate = in.readDouble();
        c.blockSize = in.readInt();
        c.seconds = in.readDouble();
        c.stride = in.readInt();
        for (float& v : c.values)
            v = in.readFloat();
        c.events = in.readString().toStdString();
        c.peak = in.readFloat();
        const int n = in.readInt();
        if (n < 0 || n > 10000000 || c.stride < 1 || in.isExhausted())
            return false;
        c.frames.resize(static_cast<size_t>(n));
        for (int16_t& q : c.frames)
            q = in.readShort();
        cases.push_back(std::move(c));
    }
    return !cases.empty();
}
}
