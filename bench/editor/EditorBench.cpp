// What an open editor costs the message thread, idle and with a note playing
// (an audio thread renders in real time, so the meters and the scope move):
// CPU seconds of the message thread per second. The figure depends on the
// machine and its load, so it is measured here and not asserted by a test.
//
// Needs an X display: with DISPLAY unset it starts its own Xvfb. HOME is a
// folder of its own under the temporary folder (kept between runs, so the
// wave tables are built once), so the user's settings stay untouched.
#include "gui/editor/ZalAudioProcessorEditor.h"
#include "processor/ZalAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6 + (double) usage.ru_stime.tv_sec
         + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

void pumpFor (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// A host's audio thread: 256-sample blocks at 48 kHz in real time, with a
// note and breath while `playing`.
class HostAudio
{
public:
    HostAudio (ZalAudioProcessor& p, bool play) : processor (p), playing (play), thread ([this] { run(); }) {}
    ~HostAudio()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        bool noteOn = false;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (running.load())
        {
            juce::MidiBuffer midi;
            if (playing && ! noteOn)
            {
                noteOn = true;
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 60), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            }
            buffer.clear();
            processor.processBlock (buffer, midi);
            next += 256.0 * 1000.0 / 48000.0;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
        }
    }

    ZalAudioProcessor& processor;
    const bool playing;
    std::atomic<bool> running { true };
    std::thread thread;
};

void editorMessageThread (benchmark::State& state)
{
    const bool mobile = state.range (0) != 0;
    const bool playing = state.range (1) != 0;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        pumpFor (20);
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.setMobileEditor (mobile);
    processor.setDesktopEditorSize (5);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (0);
    editor->setVisible (true);
    {
        HostAudio audio (processor, playing);
        pumpFor (1500); // the first picture; the meters settle on the note

        double cpu = 0.0, wall = 0.0;
        for (auto _ : state)
        {
            const double cpu0 = threadCpuSeconds();
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            pumpFor (1000);
            const double seconds = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
            cpu += threadCpuSeconds() - cpu0;
            wall += seconds;
            state.SetIterationTime (seconds);
        }
        state.counters["msg_thread_cpu_s_per_s"] = wall > 0.0 ? cpu / wall : 0.0;
    }
    editor.reset();
    processor.setMobileEditor (false);
    state.SetLabel (juce::String (mobile ? "compact" : "desktop").toStdString() + (playing ? ", note playing" : ", idle"));
}

// The same message loop with no editor open: what the loop itself costs.
// runDispatchLoopUntil sleeps 1 ms whenever its queue is empty, so a few
// per cent of a core go to the loop alone; the editor's share is the rest.
void messageLoopWithoutEditor (benchmark::State& state)
{
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = threadCpuSeconds();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        pumpFor (1000);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
        cpu += threadCpuSeconds() - cpu0;
        wall += seconds;
        state.SetIterationTime (seconds);
    }
    state.counters["msg_thread_cpu_s_per_s"] = wall > 0.0 ? cpu / wall : 0.0;
}

// Starts `Xvfb -displayfd` when no display is given; it ends with this process.
pid_t startXvfbIfNeeded()
{
    if (std::getenv ("DISPLAY") != nullptr)
        return 0;
    int fds[2];
    if (pipe (fds) != 0)
        return 0;
    const pid_t pid = fork();
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        close (fds[0]);
        const auto fd = std::to_string (fds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset",
                static_cast<char*> (nullptr));
        _exit (127);
    }
    close (fds[1]);
    std::string number;
    char c = 0;
    while (read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (fds[0]);
    if (number.empty())
        return pid;
    setenv ("DISPLAY", (":" + number).c_str(), 1);
    // A bare server lacks the atoms a window manager creates, and JUCE only
    // looks them up: its window properties then fail with BadAtom.
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
            XInternAtom (display, name, False);
        XCloseDisplay (display); // the atoms stay: the server runs with -noreset
    }
    return pid;
}
} // namespace

BENCHMARK (messageLoopWithoutEditor)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (editorMessageThread)
    ->ArgNames ({ "compact", "playing" })
    ->Args ({ 0, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 0 })
    ->Args ({ 1, 1 })
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zal-editor-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const pid_t xvfb = startXvfbIfNeeded();

    {
        juce::ScopedJuceInitialiser_GUI juce;
        ZalAudioProcessor::setEditorFactory ([] (ZalAudioProcessor& p) -> juce::AudioProcessorEditor* { return new ZalAudioProcessorEditor (p); });
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (xvfb > 0)
    {
        kill (xvfb, SIGTERM);
        waitpid (xvfb, nullptr, 0);
    }
    return 0;
}
