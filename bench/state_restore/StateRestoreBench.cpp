// What one outside document costs the processor: wall and CPU seconds, and
// the peak resident memory it adds over the instance's own footprint. Most
// cases are a host state given to setStateInformation; the "file" cases are
// the bank file (loadProgramBank) and a program file (loadProgramFile) at
// their size caps. Each case runs in a process of its own (the program
// starts itself once per case), so one case's freed memory never hides the
// next one's peak; a case that has not answered after 60 s is ended.
//
//     zal_state_restore_bench            every case, one line each
//     zal_state_restore_bench <case>     one case
//
// Run it with a HOME that holds the wave cache (tests/support/run_in_own_home.sh)
// and pinned to one core (taskset -c N) for the one-core figures.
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
// The routes' caps and the bound on elements, attributes and texts.
constexpr size_t stateCap = 32 * 1024 * 1024;
constexpr size_t bankFileCap = 32 * 1024 * 1024;
constexpr size_t programFileCap = 16 * 1024 * 1024;
constexpr size_t nodeBound = 128 * 1024;

const char* const caseNames[] {
    "full-bank", "elements-at-bound", "elements-16MB", "deep-16MB", "comment-32MB", "attributes-32MB", "comments-32MB",
    "loop", "deep-quote-32MB", "deep-unquoted-32MB", "deep-entity-32MB", "flood-32MB", "cdata-32MB", "names-32MB",
    "japanese-comment-32MB", "file-full-bank", "file-bank-32MB", "file-program-16MB",
};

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

// The document for a case: `own` is the instance's own long state.
juce::String documentFor (const juce::String& name, const juce::String& own)
{
    const auto room = [&own] (size_t cap) { return cap - 64 - (size_t) own.getNumBytesAsUTF8(); };
    const auto deep = [] (const char* front, size_t bytes, const char* back) {
        return front + juce::String::repeatedString ("<a>", (int) (bytes / 3)) + back;
    };
    const auto start = own.indexOf ("<CurrentProgram>");
    const auto end = own.indexOf ("</CurrentProgram>") + (int) std::strlen ("</CurrentProgram>");
    const auto program = own.substring (start, end);

    if (name == "full-bank")
        // As much as a bank of 128 such programs holds: 127 more programs beside the first.
        return filled (own, program, 127, "</ZALState>");
    if (name == "elements-at-bound")
        return filled (own, "<a/>", nodeBound - 1000, "</ZALState>");
    if (name == "elements-16MB")
        return filled (own, "<a/>", 4u * 1000u * 1000u, "</ZALState>");
    if (name == "deep-16MB")
    {
        const size_t depth = 16u * 1000u * 1000u / 7u;
        return filled (own, juce::String::repeatedString ("<a>", (int) depth) + juce::String::repeatedString ("</a>", (int) depth),
                       1, "</ZALState>");
    }
    if (name == "comment-32MB")
        return filled (own, "x", room (stateCap), "</Comment>");
    if (name == "attributes-32MB")
        return filled (own, "<X a=\"1\"/>", room (stateCap) / 10, "</ZALState>");
    if (name == "comments-32MB")
        return filled (own, "<!-- -->", room (stateCap) / 8, "</ZALState>");
    if (name == "loop")
        return filled (own, "<r><?p?>x</r>", 1, "</ZALState>");
    if (name == "deep-quote-32MB")
        return filled (own, deep ("<q></q\"", room (stateCap) - 16, "\">"), 1, "</ZALState>");
    if (name == "deep-unquoted-32MB")
        return filled (own, deep ("<q a=b\"", room (stateCap) - 16, "\"/>"), 1, "</ZALState>");
    if (name == "deep-entity-32MB")
        return filled (own, deep ("&<!--;", room (stateCap) - 16, "-->"), 1, "</ZALState>");
    if (name == "flood-32MB")
        return filled (own, "<a/>", room (stateCap) / 4, "</ZALState>");
    if (name == "cdata-32MB")
        return filled (own, "<![CDATA[x]]>", room (stateCap) / 13, "</ZALState>");
    if (name == "names-32MB")
    {
        juce::MemoryOutputStream names;
        for (int i = 0; names.getDataSize() < room (stateCap) - 16; ++i)
            names << "<n" << i << " a" << i << "=\"\"/>";
        return filled (own, names.toString(), 1, "</ZALState>");
    }
    if (name == "japanese-comment-32MB")
        // As JUCE's writer puts Japanese text: one reference a character.
        return filled (own, "&#22805;", room (stateCap) / 8, "</Comment>");
    if (name == "file-full-bank")
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Programs>"
               + juce::String::repeatedString ("<ZALState>" + program + "</ZALState>", 128) + "</Programs>\r\n";
    if (name == "file-bank-32MB")
        return "<Programs><ZALState>" + filled (program, "&#22805;", (bankFileCap - 64 - (size_t) program.getNumBytesAsUTF8()) / 8, "</Comment>")
               + "</ZALState></Programs>";
    if (name == "file-program-16MB")
        return "<ZALState>" + filled (program, "&#22805;", (programFileCap - 64 - (size_t) program.getNumBytesAsUTF8()) / 8, "</Comment>")
               + "</ZALState>";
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
    const auto document = documentFor (name, own);
    if (document.isEmpty())
    {
        std::fprintf (stderr, "no case %s\n", name.toRawUTF8());
        return 2;
    }
    const bool file = name.startsWith ("file-");
    auto chunk = stateChunkOf (document);
    const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zal-bench-" + name + ".xml");
    const auto bankFile = processor.getProgramBankFile().getLocalFile();
    if (file)
    {
        (name == "file-program-16MB" ? path : bankFile).replaceWithText (document);
        chunk.reset();
    }
    processor.setProgramComment ("before");
    const auto bankBefore = processor.getProgramName (0);

    const long residentBefore = statusKilobytes ("VmRSS:");
    resetPeakResidentSize();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    if (name == "file-program-16MB")
        processor.loadProgramFile (path);
    else if (file)
        processor.loadProgramBank (true);
    else
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    const long peak = statusKilobytes ("VmHWM:");
    path.deleteFile();
    if (file)
        bankFile.deleteFile(); // the next case starts with the factory bank again

    const bool taken = file && name != "file-program-16MB" ? processor.getNumPrograms() != 128 || processor.getProgramName (0) != bankBefore
                                                            : processor.getProgramComment() != "before";
    std::printf ("%-22s %6.2f MB  %7.3f s wall  %7.3f s CPU  %8.1f MB over %7.1f MB  %s\n", name.toRawUTF8(),
                 (double) document.getNumBytesAsUTF8() / 1048576.0, wall, cpu, (double) (peak - residentBefore) / 1024.0,
                 (double) residentBefore / 1024.0, taken ? "read" : "refused");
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
        if (! child.start (juce::StringArray { self, name }, juce::ChildProcess::wantStdOut))
            return 1;
        if (! child.waitForProcessToFinish (60000))
        {
            child.kill();
            std::printf ("%-22s no answer after 60 s: ended\n", name);
            ++failures;
            continue;
        }
        const auto output = child.readAllProcessOutput();
        if (output.isEmpty())
        {
            std::printf ("%-22s ended without an answer (crashed)\n", name);
            ++failures;
        }
        else
            std::fputs (output.toRawUTF8(), stdout);
        std::fflush (stdout);
    }
    return failures == 0 ? 0 : 1;
}
