// What an open editor costs the message thread, idle and with a note playing
// (an audio thread rendering in real time, so the meters and the scope
// move). Prints the figures; fails only when an idle editor keeps the
// message thread busy.
#include "ViewTestSupport.h"

#include <sys/resource.h>

#include <thread>

using namespace guitest;
using namespace viewtest;

namespace
{
double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6 + (double) usage.ru_stime.tv_sec
         + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

// Share of one core the message thread used while pumping for `ms`.
double messageThreadShare (int ms)
{
    const double cpu0 = threadCpuSeconds();
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    pumpUntil ([&] { return juce::Time::getMillisecondCounterHiRes() - t0 >= ms; }, ms + 2000);
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
    return 100.0 * (threadCpuSeconds() - cpu0) / elapsed;
}
} // namespace

// Guards against an idle editor that repaints or polls without end.
TEST (EditorCost, MessageThreadIdleAndPlaying)
{
    for (bool mobile : { false, true })
    {
        auto processor = factoryProcessor();
        prepare (*processor);
        processor->setMobileEditor (mobile);
        processor->setDesktopEditorSize (5);
        ShownEditor shown (*processor);

        std::atomic<bool> running { true }, playing { false };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 256);
            bool noteOn = false;
            auto next = juce::Time::getMillisecondCounterHiRes();
            while (running.load())
            {
                juce::MidiBuffer midi;
                if (playing.load() != noteOn)
                {
                    noteOn = ! noteOn;
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, noteOn ? 100 : 0), 0);
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, noteOn ? 60 : 0), 0);
                    midi.addEvent (noteOn ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)
                                          : juce::MidiMessage::noteOff (1, 60), 0);
                }
                buffer.clear();
                processor->processBlock (buffer, midi);
                next += 256.0 * 1000.0 / 48000.0;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
            }
        });

        messageThreadShare (1500); // the scope's last picture scrolls out
        const double idle = messageThreadShare (3000);
        playing = true;
        messageThreadShare (300);
        const double withNote = messageThreadShare (3000);
        playing = false;
        running = false;
        audio.join();

        std::cout << (mobile ? "compact" : "desktop") << " view, message thread: idle " << juce::String (idle, 1)
                  << "% of a core, note playing " << juce::String (withNote, 1) << "%\n";
        EXPECT_LT (idle, 5.0);
        processor->setMobileEditor (false);
    }
}
