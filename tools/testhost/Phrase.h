#pragma once

#include "tools/testhost/RawVst3Plugin.h"

#include <cstddef>

// A phrase from the song's start, as the hosts that save and reopen play it
// to hear what a load left: breath, then two notes legato, breath off.
class Phrase
{
public:
    static constexpr int length = 36000; // samples

    explicit Phrase (Steinberg::Vst::ParamID breathParameter) : breath (breathParameter) {}

    // The phrase's notes and breath in the block of blockSize samples from
    // start, blocks asked for in order.
    void eventsOfBlock (int start, int blockSize, EventList& notes, ParameterChanges& changes);

private:
    Steinberg::Vst::ParamID breath;
    std::size_t next = 0;
};
