// What one setStateInformation call costs: wall and CPU seconds, and the peak
// resident memory it adds over the instance's own footprint. Each state runs
// in a process of its own (the program starts itself once per case), so one
// case's freed memory never hides the next one's peak.
//
//     zal_state_restore_bench            every case, one line each
//     zal_state_restore_bench <case>     one case
//
// Run it with a HOME that holds the wave cache (tests/support/run_in_own_home.sh)
// and pinned to one core (taskset -c N) for the one-core figures.
#include "processor/OutsideXml.h"
#include "processor/ZalAudioProcessor.h"
#include "tests/support/StateChunkText.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace
{
const char* const caseNames[] { "full-bank", "elements-at-bound", "elements-16MB", "deep-16MB", "comment-32MB",
                                "attributes-32MB", "comments-32MB" };

// A figure from /proc/self/status, in kilobytes.
long statusKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::strlen (field)));
    return -1;
}

// From here on the peak resident size starts again from the current one.
void resetPeakResidentSize()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The instance's own state as text, with a long Japanese name, author and comment.
juce::String longProgramState (ZalAudioProcessor& processor)
{
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c");
    processor.setCurrentProgramName (juce::String::repeatedString (ja, 200 / 3));
    processor.setProgramAuthor (juce::String::repeatedString (ja, 200 / 3));
    processor.setProgramComment (juce::String::repeatedString (ja, 4000 / 3));
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    return juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8);
}

// The text with `count` copies of unit put in before `before`.
juce::String filled (const juce::String& text, const juce::String& unit, size_t count, const char* before)
{
    juce::MemoryOutputStream out;
    const auto at = text.indexOf (before);
    out << text.substring (0, at);
    for (size_t i = 0; i < count; ++i)
        out << unit;
    out << text.substring (at);
    return out.toUTF8();
}

juce::String stateFor (const juce::String& name, const juce::String& own)
{
    const size_t cap = zal::maxStateChunkBytes - 64 - (size_t) own.getNumBytesAsUTF8();
    if (name == "full-bank")
    {
        // As much as a bank of 128 such programs holds: 127 more programs beside the first.
        const auto start = own.indexOf ("<CurrentProgram>");
        const auto end = own.indexOf ("</CurrentProgram>") + (int) std::strlen ("</CurrentProgram>");
        return filled (own, own.substring (start, end), 127, "</ZALState>");
    }
    if (name == "elements-at-bound")
        return filled (own, "<a/>", (size_t) zal::maxOutsideXmlNodes - 1000, "</ZALState>");
    if (name == "elements-16MB")
        return filled (own, "<a/>", 4u * 1000u * 1000u, "</ZALState>");
    if (name == "deep-16MB")
    {
        const size_t depth = 16u * 1000u * 1000u / 7u;
        return filled (own, juce::String::repeatedString ("<a>", (int) depth) + juce::String::repeatedString ("</a>", (int) depth),
                       1, "</ZALState>");
    }
    if (name == "comment-32MB")
        return filled (own, "x", cap, "</Comment>");
    if (name == "attributes-32MB")
        return filled (own, "<X a=\"1\"/>", cap / 10, "</ZALState>");
    if (name == "comments-32MB")
        return filled (own, "<!-- -->", cap / 8, "</ZALState>");
    return {};
}

int runCase (const juce::String& name)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);

    const auto own = longProgramState (processor);
    const auto state = stateFor (name, own);
    if (state.isEmpty())
    {
        std::fprintf (stderr, "no case %s\n", name.toRawUTF8());
        return 2;
    }
    auto chunk = stateChunkOf (state);
    processor.setProgramComment ("before");

    const long residentBefore = statusKilobytes ("VmRSS:");
    resetPeakResidentSize();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    const long peak = statusKilobytes ("VmHWM:");

    std::printf ("%-16s %9.2f MB  %7.3f s wall  %7.3f s CPU  %8.1f MB over %7.1f MB  %s\n", name.toRawUTF8(),
                 (double) chunk.getSize() / 1048576.0, wall, cpu, (double) (peak - residentBefore) / 1024.0,
                 (double) residentBefore / 1024.0, processor.getProgramComment() == "before" ? "refused" : "restored");
    std::fflush (stdout);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        return runCase (argv[1]);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int failures = 0;
    for (auto* name : caseNames)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self, name }))
            return 1;
        std::fputs (child.readAllProcessOutput().toRawUTF8(), stdout);
        failures += child.getExitCode() != 0 ? 1 : 0;
    }
    return failures == 0 ? 0 : 1;
}
