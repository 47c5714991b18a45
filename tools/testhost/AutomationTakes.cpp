#include "tools/testhost/AutomationTakes.h"

#include "tests/support/TestTransport.h"
#include "tools/testhost/PluginHost.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

namespace
{
constexpr int takeBlocks = 375; // two seconds

// One automation lane: a parameter and its normalised value over the take (0 to 1).
struct Lane
{
    const char* id;
    std::function<float (float)> valueAt;
};

const std::vector<Lane>& lanes()
{
    static const std::vector<Lane> all {
        { "Fx4,4", [] (float t) { return t; } },                                  // reverb Wet/Dry up
        { "Fx1,3", [] (float t) { return 1.0f - t; } },                           // chorus Mix down
        { "Fx2,0", [] (float t) { return t > 0.3f && t < 0.6f ? 1.0f : 0.0f; } }, // delay 1 Bypass on, then off
        { "Fx0,0", [] (float) { return 0.0f; } },                                 // the rest of the chain audible
        { "Fx3,0", [] (float) { return 0.0f; } },
        { "Fx4,0", [] (float) { return 0.0f; } },
        { "Fx1,0", [] (float) { return 0.0f; } },
    };
    return all;
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

// Activation with no message loop after it: a host that renders at once
// (an export started right after loading) must hear every value it sends,
// including one equal to a value the plug-in announced earlier.
void activate (PluginHost& host)
{
    host.plugin().prepareToPlay (PluginHost::sampleRate, PluginHost::blockSize);
}

// One take from a reset start; the samples of both channels, block by block.
std::vector<float> take (PluginHost& host, bool paced, bool runMessageLoop)
{
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (const auto& lane : lanes())
        parameters.push_back (host.findParameter (lane.id));

    host.plugin().releaseResources();
    activate (host);

    std::vector<float> out;
    out.reserve ((size_t) takeBlocks * PluginHost::blockSize * 2);
    std::atomic<bool> finished { false };
    auto setLanes = [&] (float t)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] != nullptr)
                parameters[i]->setValue (lanes()[i].valueAt (t));
    };
    // The song's transport, rolling from the take's start, as a DAW's is
    // while it plays or exports automation. JUCE's wrapper hands the
    // processor the values its host sets on the controller only while the
    // transport stands; JUCE's own host sets them from its message thread,
    // whenever its timer runs.
    TestTransport transport;
    transport.rolling = true;
    host.plugin().setPlayHead (&transport);
    std::thread audio ([&] {
        // The same lead-in for every take: the lanes at their start, breath
        // down and every key up.
        setLanes (0.0f);
        host.releaseBreathAndKeys();
        const double blockMs = 1000.0 * PluginHost::blockSize / PluginHost::sampleRate;
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int b = 0; b < takeBlocks; ++b)
        {
            setLanes ((float) b / (float) (takeBlocks - 1));
            const auto& block = host.render (b == 0 ? midiOf ({ juce::MidiMessage::controllerEvent (1, 2, 127),
                                                                juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) })
                                                    : juce::MidiBuffer());
            transport.samples += block.getNumSamples();
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), block.getReadPointer (c), block.getReadPointer (c) + block.getNumSamples());
            if (paced)
                while (juce::Time::getMillisecondCounterHiRes() < start + (b + 1) * blockMs)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        finished = true;
    });
    while (runMessageLoop && ! finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    audio.join();
    host.plugin().setPlayHead (nullptr);
    return out;
}

// Empty when identical; otherwise where and by how much the takes differ.
juce::String difference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return "the takes have different lengths";
    size_t first = a.size();
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
        {
            first = juce::jmin (first, i);
            largest = juce::jmax (largest, std::abs (a[i] - b[i]));
        }
    if (first == a.size())
        return {};
    const auto perChannel = (size_t) PluginHost::blockSize;
    const auto ms = 1000.0 * (double) ((first / (2 * perChannel)) * perChannel) / PluginHost::sampleRate;
    return "differ by up to " + juce::String (largest) + " from the block at " + juce::String (ms, 1) + " ms on";
}

double peakOf (const std::vector<float>& x)
{
    float p = 0.0f;
    for (auto v : x)
        p = juce::jmax (p, std::abs (v));
    return p;
}

bool check (const char* what, const std::vector<float>& played, const std::vector<float>& exported)
{
    const auto wrong = difference (played, exported);
    const bool heard = peakOf (played) > 0.01;
    if (! heard)
        std::cout << "FAIL the played take is silent\n";
    if (wrong.isNotEmpty())
        std::cout << "FAIL " << what << ": the takes " << wrong << "\n";
    const bool ok = heard && wrong.isEmpty();
    std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
    return ok;
}
} // namespace

bool runAutomationTakeChecks (const juce::File& bundle)
{
    PluginHost host;
    if (! host.loadUntilSounding (bundle))
        return false;
    for (const auto& lane : lanes())
        if (host.findParameter (lane.id) == nullptr)
        {
            std::cout << "FAIL no parameter " << lane.id << "\n";
            return false;
        }

    bool ok = true;
    // Free-running modulation keeps its phase across a reset: every compared
    // take follows one of the same length.
    take (host, false, true);
    {
        const auto played = take (host, true, true);
        const auto exported = take (host, false, true);
        ok = check ("effect automation from the audio thread: export and playback identical", played, exported) && ok;
    }
    {
        // An attached editor makes this thread the plug-in's message thread.
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditorIfNeeded());
        const auto played = take (host, true, true);
        const auto exported = take (host, false, false);
        ok = check ("the same with no message loop running during the export", played, exported) && ok;
    }
    std::cout << (ok ? "all automation take checks passed\n" : "automation take checks failed\n");
    return ok;
}
