/*
 * Times single process() calls while parameter values arrive from another thread. The calling
 * thread queues values with send(), which also empties the list of times; the audio thread moves
 * them into a block's input and appends one time per block; recorded() waits for enough of them
 * and print() condenses them. One mutex guards both the queue and the list. The audio thread must
 * be running before recorded() or playFor(), since neither has a timeout. The run measures a fresh
 * insertion first, then three loads of one saved state.
 */
#include "tools/testhost/FirstBlocks.h"

#include "tools/testhost/RawVst3Plugin.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

using namespace Steinberg;

namespace
{
constexpr int32 periodSamples = 1024;
constexpr double rate = 44100.0;
constexpr int firstBlocks = 100;

// Counts only the time the calling thread itself ran, so both readings of a difference must come
// from the same thread.
double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

// Both in microseconds; wall also includes time the thread spent waiting or preempted.
struct BlockTime
{
    double wall = 0.0, cpu = 0.0;
};

// The host's audio thread: one period after another, in real time, as a
// sound card asks for them. Before a block it takes what the host's other
// thread queued for it (every control's value, as a DAW sends its controls).
class AudioThread
{
public:
    explicit AudioThread (RawVst3Plugin& p) : plugin (p) {}

    // Destroying a joinable std::thread ends the process, so the destructor joins; after an
    // explicit stop() it does nothing more.
    ~AudioThread() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this] { loop(); });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    // The next block carries these values; the times of the blocks from it
    // on are recorded until `count` have been played.
    void send (std::vector<std::pair<Vst::ParamID, double>> values)
    {
        const std::lock_guard<std::mutex> hold (lock);
        // Replaces the queue: values not yet taken by a block are dropped.
        queued = std::move (values);
        times.clear();
    }

    // Returns once `count` more blocks have been played.
    void playFor (size_t count)
    {
        size_t target = 0;
        {
            const std::lock_guard<std::mutex> hold (lock);
            // Counts from what is already recorded: with 130 times in the list, playFor (10) waits
            // for 140.
            target = times.size() + count;
        }
        recorded (target);
    }

    // Polls, and releases the lock before sleeping so the audio thread can append. The result is a
    // copy because the list keeps growing.
    std::vector<BlockTime> recorded (size_t count)
    {
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> hold (lock);
                if (times.size() >= count)
                    return { times.begin(), times.begin() + (long) count };
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

private:
    void loop()
    {
        // 1000 * 1024 / 44100 is about 23.2 ms, so 100 blocks take about 2.3 s.
        const double period = 1000.0 * periodSamples / rate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (running)
        {
            ParameterChanges input;
            {
                const std::lock_guard<std::mutex> hold (lock);
                for (auto& [id, value] : queued)
                {
                    int32 index = 0;
                    // Offset 0 puts the value at the start of the block.
                    input.addParameterData (id, index)->addPoint (0, value, index);
                }
                // Each queued set goes out with one block; later blocks carry no changes until the
                // next send().
                queued.clear();
            }
            ParameterChanges output;
            // The clocks start after the input is built, so waiting for the lock and filling the
            // changes are not counted.
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            const auto cpuStart = threadCpuMicroseconds();
            plugin.process (&output, &input);
            const BlockTime t { 1000.0 * (juce::Time::getMillisecondCounterHiRes() - wallStart),
                                threadCpuMicroseconds() - cpuStart };
            {
                const std::lock_guard<std::mutex> hold (lock);
                times.push_back (t);
            }
            // The deadline moves on from the last deadline, not from now, so late wake-ups do not
            // add up. After a 50 ms block the next two short ones start at once, then the pace is
            // regained.
            next += period;
            while (running && juce::Time::getMillisecondCounterHiRes() < next)
                std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    RawVst3Plugin& plugin;
    std::thread thread;
    std::atomic<bool> running { false };
    std::mutex lock;
    std::vector<std::pair<Vst::ParamID, double>> queued;
    std::vector<BlockTime> times;
};

std::vector<std::pair<Vst::ParamID, double>> everyValue (RawVst3Plugin& plugin)
{
    std::vector<std::pair<Vst::ParamID, double>> values;
    for (auto id : plugin.parameters (Vst::ParameterInfo::kCanAutomate, Vst::ParameterInfo::kIsProgramChange))
        values.emplace_back (id, plugin.controller->getParamNormalized (id));
    return values;
}

// Needs at least one time. The two maxima may come from different blocks, and for 100 blocks the
// median is the 51st smallest CPU time.
void print (const char* what, const std::vector<BlockTime>& times)
{
    double wall = 0.0, cpu = 0.0;
    for (auto t : times)
    {
        wall = std::max (wall, t.wall);
        cpu = std::max (cpu, t.cpu);
    }
    std::vector<double> sorted;
    for (auto t : times)
        sorted.push_back (t.cpu);
    std::sort (sorted.begin(), sorted.end());
    std::cout << what << ": largest of " << times.size() << " blocks " << juce::String (wall, 0) << " us wall, "
              << juce::String (cpu, 0) << " us CPU; median " << juce::String (sorted[sorted.size() / 2], 0)
              << " us CPU; first block " << juce::String (times.front().wall, 0) << " us wall\n";
}
} // namespace

bool runFirstBlockTimings (const juce::File& bundle)
{
    QuietHandler handler;
    RawVst3Plugin plugin (u"ZAL3 first blocks");
    juce::String error;
    if (! plugin.open (bundle, handler, error))
    {
        std::cout << "FAIL loading: " << error << "\n";
        return false;
    }
    // The host's own calls block its thread (a GUI thread, or an audio
    // thread in some hosts): their times count as well.
    auto timed = [] (const char* what, auto&& call) {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        call();
        std::cout << what << ": " << juce::String (juce::Time::getMillisecondCounterHiRes() - start, 2) << " ms\n";
    };
    timed ("activate", [&] { plugin.activate (periodSamples, rate); });
    // Declared after the plug-in, so it is destroyed, and its thread joined, first.
    AudioThread audio (plugin);
    // Queued before the thread starts, so the very first block carries every value.
    audio.send (everyValue (plugin));
    audio.start();
    print ("inserted, every control sent", audio.recorded (firstBlocks));

    // A session: the state of another program, then every control.
    plugin.controller->setParamNormalized (plugin.programParameter, 11.0 / (double) plugin.programSteps);
    audio.playFor (10);
    auto state = plugin.saveState();
    // Back to program 0, so the first load below replaces a different program from the saved one.
    plugin.controller->setParamNormalized (plugin.programParameter, 0.0);
    audio.playFor (10);
    for (int run = 0; run < 3; ++run)
    {
        // Reading moves the stream's position, so it is rewound before each of the two readers.
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        // Nothing pauses the audio thread here; blocks go on being processed during the load.
        timed ("setState", [&] { plugin.component->setState (state.get()); });
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        timed ("setComponentState", [&] { plugin.controller->setComponentState (state.get()); });
        // Read after setComponentState, so the values sent are those the controller holds once the
        // session is loaded.
        auto values = everyValue (plugin);
        for (auto& [id, value] : values)
            plugin.controller->setParamNormalized (id, value);
        audio.send (values);
        print ("session loaded, every control sent", audio.recorded (firstBlocks));
    }
    audio.stop();
    return true;
}
