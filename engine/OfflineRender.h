#pragma once

#include "engine/ZalCore.h"

#include <string>
#include <vector>

// Renders an engine offline from a small timed event list: the one code path
// that the render tool, the tests and the benchmarks share.
namespace OfflineRender
{
struct Event
{
    enum Kind { noteOn, noteOff, controller, pitchBend, breathCurve };

    Kind kind = noteOn;
    double time = 0.0;     // seconds
    int number = 0;        // note or controller number
    int value = 0;         // velocity, controller value, bend (-8192..8191) or curve start
    double endTime = 0.0;  // breath curve: end time
    int endValue = 0;      // breath curve: end value
};

// Text form, one event a line ('#' starts a comment):
//   on <seconds> <note> <velocity>
//   off <seconds> <note>
//   cc <seconds> <number> <value>
//   bend <seconds> <value -8192..8191>
//   breath <start seconds> <end seconds> <from 0-127> <to 0-127>
// False with a message naming the line when a line cannot be read.
bool parseEvents(const std::string& text, std::vector<Event>& events, std::string& error);

// A breath swell on one held note: the default performance.
std::vector<Event> defaultEvents(double seconds);

struct Result
{
    std::vector<float> left, right;
};

// Prepares the engine for the rate, then renders `seconds` in blocks of
// blockSize, queuing each event as MIDI at its sample offset within its
// block. The engine must be initialised (and the tables ready, or the
// result is silence).
Result render(ZalCore& engine, const std::vector<Event>& events, double sampleRate, double seconds,
              int blockSize = 512);
// The same in blocks of the given sizes, used in turn (as a host whose
// blocks vary does).
Result render(ZalCore& engine, const std::vector<Event>& events, double sampleRate, double seconds,
              const std::vector<int>& blockSizes);
}
