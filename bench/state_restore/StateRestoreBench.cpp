// What one outside document costs the processor: wall and CPU seconds, and
// the peak resident memory it adds over the instance's own footprint. Most
// cases are a host state given to setStateInformation; the "file" cases are
// the bank file (loadProgramBank) and a program file (loadProgramFile) at
// their size caps. Each case runs in a process of its own (the program
// starts itself once per case), so one case's freed memory never hides the
// next one's peak; a case that has not answered after 60 s is ended.
//
// The budget of a document at its cap is 0.5 s of CPU and 100 MB: a case
// past either is marked "OVER BUDGET" and makes the program end with 1.
// With --reader, each document goes to the program's XML reader alone, as
// the route reads it, and nothing is applied.
//
//     zal_state_restore_bench [--reader]            every case, one line each
//     zal_state_restore_bench [--reader] <case>     one case
//
// Run it with a HOME that holds the wave cache (tests/support/run_in_own_home.sh)
// and pinned to one core (taskset -c N) for the one-core figures.
#include "processor/OutsideXml.h"
#include "processor/ZalAudioProcessor.h"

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

constexpr double budgetSeconds = 0.5;
constexpr double budgetMegabytes = 100.0;

const char* const caseNames[] {
    "full-bank", "elements-at-bound", "elements-16MB", "deep-16MB", "comment-32MB", "attributes-32MB", "comments-32MB",
    "loop", "deep-quote-32MB", "deep-unquoted-32MB", "deep-entity-32MB", "flood-32MB", "cdata-32MB", "names-32MB",
    "japanese-comment-32MB", "malformed-32MB", "malformed-mixed-32MB", "malformed-attribute-32MB", "file-full-bank",
    "file-bank-32MB", "file-bank-malformed-32MB", "file-bank-utf16le-32MB", "file-bank-utf16be-32MB",
    "file-bank-utf16-pairs-32MB", "file-bank-utf16-lone-32MB", "file-program-16MB", "file-program-malformed-16MB",
    "file-program-utf16le-16MB",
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
std::string longProgramState (ZalAudioProcessor& processor)
{
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c");
    processor.setCurrentProgramName (juce::String::repeatedString (ja, 200 / 3));
    processor.setProgramAuthor (juce::String::repeatedString (ja, 200 / 3));
    processor.setProgramComment (juce::String::repeatedString (ja, 4000 / 3));
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    return std::string (static_cast<const char*> (own.getData()) + 8);
}

std::string repeated (const std::string& unit, size_t count)
{
    std::string out;
    out.reserve (unit.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

// The text with `fill` put in before `before`.
std::string filled (const std::string& text, const std::string& fill, const char* before)
{
    const auto at = text.find (before);
    return text.substr (0, at) + fill + text.substr (at);
}

// Copies of unit, as many as fit in `bytes`.
std::string units (const std::string& unit, size_t bytes)
{
    return repeated (unit, bytes / unit.size());
}

// UTF-16 with its byte order mark: the text (valid UTF-8) with `fill`
// (UTF-16 code units) put in before `before`, grown to `bytes` in all.
std::string utf16Document (const std::string& text, const char* before, std::initializer_list<char16_t> fill,
                           size_t bytes, bool bigEndian)
{
    std::u16string units;
    const auto append = [&units] (const std::string& utf8)
    {
        const auto wide = juce::String::fromUTF8 (utf8.data(), (int) utf8.size()).toUTF16();
        for (auto p = wide.getAddress(); *p != 0; ++p)
            units += (char16_t) *p;
    };
    const auto at = text.find (before);
    append (text.substr (0, at));
    const auto tail = text.substr (at);
    const auto room = bytes / 2 - 1 - units.size() - tail.size() * 2;
    for (size_t i = 0; i + fill.size() <= room; i += fill.size())
        units.append (fill);
    append (tail);

    std::string out (bigEndian ? "\xfe\xff" : "\xff\xfe");
    out.reserve (2 + units.size() * 2);
    for (auto u : units)
    {
        const char low = (char) (u & 0xff), high = (char) (u >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// The document for a case: `own` is the instance's own long state.
std::string documentFor (const std::string& name, const std::string& own)
{
    const auto room = [&own] (size_t cap) { return cap - 64 - own.size(); };
    const auto deep = [] (const char* front, size_t bytes, const char* back) {
        return front + repeated ("<a>", bytes / 3) + back;
    };
    const auto start = own.find ("<CurrentProgram>");
    const auto end = own.find ("</CurrentProgram>") + std::strlen ("</CurrentProgram>");
    const auto program = own.substr (start, end - start);
    const auto bank = [&program] (size_t count) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Programs>"
               + repeated ("<ZALState>" + program + "</ZALState>", count) + "</Programs>\r\n";
    };
    const auto programRoom = [&program] (size_t cap) { return cap - 64 - program.size(); };

    if (name == "full-bank")
        // As much as a bank of 128 such programs holds: 127 more programs beside the first.
        return filled (own, repeated (program, 127), "</ZALState>");
    if (name == "elements-at-bound")
        return filled (own, repeated ("<a/>", nodeBound - 1000), "</ZALState>");
    if (name == "elements-16MB")
        return filled (own, repeated ("<a/>", 4u * 1000u * 1000u), "</ZALState>");
    if (name == "deep-16MB")
    {
        const size_t depth = 16u * 1000u * 1000u / 7u;
        return filled (own, repeated ("<a>", depth) + repeated ("</a>", depth), "</ZALState>");
    }
    if (name == "comment-32MB")
        return filled (own, units ("x", room (stateCap)), "</Comment>");
    if (name == "attributes-32MB")
        return filled (own, units ("<X a=\"1\"/>", room (stateCap)), "</ZALState>");
    if (name == "comments-32MB")
        return filled (own, units ("<!-- -->", room (stateCap)), "</ZALState>");
    if (name == "loop")
        return filled (own, "<r><?p?>x</r>", "</ZALState>");
    if (name == "deep-quote-32MB")
        return filled (own, deep ("<q></q\"", room (stateCap) - 16, "\">"), "</ZALState>");
    if (name == "deep-unquoted-32MB")
        return filled (own, deep ("<q a=b\"", room (stateCap) - 16, "\"/>"), "</ZALState>");
    if (name == "deep-entity-32MB")
        return filled (own, deep ("&<!--;", room (stateCap) - 16, "-->"), "</ZALState>");
    if (name == "flood-32MB")
        return filled (own, units ("<a/>", room (stateCap)), "</ZALState>");
    if (name == "cdata-32MB")
        return filled (own, units ("<![CDATA[x]]>", room (stateCap)), "</ZALState>");
    if (name == "names-32MB")
    {
        std::string names;
        for (int i = 0; names.size() < room (stateCap) - 32; ++i)
            names += "<n" + std::to_string (i) + " a" + std::to_string (i) + "=\"\"/>";
        return filled (own, names, "</ZALState>");
    }
    if (name == "japanese-comment-32MB")
        // As JUCE's writer puts Japanese text: one reference a character.
        return filled (own, units ("&#22805;", room (stateCap)), "</Comment>");
    // Each malformed byte becomes U+FFFD, three bytes.
    if (name == "malformed-32MB")
        return filled (own, units ("\xff", room (stateCap)), "</Comment>");
    if (name == "malformed-mixed-32MB")
        return filled (own, units ("\xff" "a", room (stateCap)), "</Comment>");
    if (name == "malformed-attribute-32MB")
        return filled (own, "<X a=\"" + units ("\xc3", room (stateCap) - 16) + "\"/>", "</ZALState>");
    if (name == "file-full-bank")
        return bank (128);
    if (name == "file-bank-32MB")
        return "<Programs><ZALState>" + filled (program, units ("&#22805;", programRoom (bankFileCap)), "</Comment>")
               + "</ZALState></Programs>";
    if (name == "file-bank-malformed-32MB")
        return "<Programs><ZALState>" + filled (program, units ("\xff", programRoom (bankFileCap)), "</Comment>")
               + "</ZALState></Programs>";
    // UTF-16: Japanese (three bytes each in UTF-8), characters beyond the
    // basic plane (surrogate pairs) and lone surrogates.
    if (name == "file-bank-utf16le-32MB")
        return utf16Document (bank (1), "</Comment>", { 0x5915 }, bankFileCap, false);
    if (name == "file-bank-utf16be-32MB")
        return utf16Document (bank (1), "</Comment>", { 0x5915 }, bankFileCap, true);
    if (name == "file-bank-utf16-pairs-32MB")
        return utf16Document (bank (1), "</Comment>", { 0xd83c, 0xdfb5 }, bankFileCap, false);
    if (name == "file-bank-utf16-lone-32MB")
        return utf16Document (bank (1), "</Comment>", { 0xdc00 }, bankFileCap, true);
    if (name == "file-program-16MB")
        return "<ZALState>" + filled (program, units ("&#22805;", programRoom (programFileCap)), "</Comment>")
               + "</ZALState>";
    if (name == "file-program-malformed-16MB")
        return "<ZALState>" + filled (program, units ("\xff", programRoom (programFileCap)), "</Comment>")
               + "</ZALState>";
    if (name == "file-program-utf16le-16MB")
        return utf16Document ("<ZALState>" + program + "</ZALState>", "</Comment>", { 0x5915 }, programFileCap, false);
    return {};
}

// The document's bytes in JUCE's binary state wrapper, as a host hands them back.
juce::MemoryBlock stateChunkOf (const std::string& document)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) document.size() + 1);
    out.write (document.data(), document.size());
    out.writeByte (0);
    out.flush();
    return block;
}

int runCase (const std::string& name, bool readerOnly)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);

    const auto own = longProgramState (processor);
    const auto document = documentFor (name, own);
    if (document.empty())
    {
        std::fprintf (stderr, "no case %s\n", name.c_str());
        return 2;
    }
    const bool file = name.rfind ("file-", 0) == 0;
    const bool programFile = name.rfind ("file-program-", 0) == 0;
    juce::MemoryBlock chunk;
    const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zal-bench-" + name + ".xml");
    const auto bankFile = processor.getProgramBankFile().getLocalFile();
    if (file)
        (programFile ? path : bankFile).replaceWithData (document.data(), document.size());
    else
        chunk = stateChunkOf (document);
    processor.setProgramComment ("before");
    const auto bankBefore = processor.getProgramName (0);

    const long residentBefore = statusKilobytes ("VmRSS:");
    resetPeakResidentSize();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    bool read = false;
    if (readerOnly)
    {
        const auto result = programFile ? zal::parseOutsideXml (path, zal::OutsideXmlLimits { programFileCap })
                            : file      ? zal::parseOutsideXml (bankFile, zal::bankFileLimits (bankFileCap))
                                        : zal::parseOutsideXmlChunk (chunk.getData(), chunk.getSize(),
                                                                     zal::OutsideXmlLimits { stateCap });
        read = result.element != nullptr;
    }
    else if (programFile)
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

    const bool taken = readerOnly                ? read
                       : file && ! programFile ? processor.getNumPrograms() != 128 || processor.getProgramName (0) != bankBefore
                                               : processor.getProgramComment() != "before";
    const double megabytes = (double) (peak - residentBefore) / 1024.0;
    const bool over = cpu > budgetSeconds || megabytes > budgetMegabytes;
    std::printf ("%-28s %6.2f MB  %7.3f s wall  %7.3f s CPU  %8.1f MB over %7.1f MB  %-7s%s\n", name.c_str(),
                 (double) document.size() / 1048576.0, wall, cpu, megabytes, (double) residentBefore / 1024.0,
                 taken ? "read" : "refused", over ? "  OVER BUDGET" : "");
    std::fflush (stdout);
    return over ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    const bool readerOnly = argc > 1 && std::strcmp (argv[1], "--reader") == 0;
    if (argc > (readerOnly ? 2 : 1))
        return runCase (argv[readerOnly ? 2 : 1], readerOnly);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int failures = 0;
    for (auto* name : caseNames)
    {
        juce::StringArray arguments { self, name };
        if (readerOnly)
            arguments.insert (1, "--reader");
        juce::ChildProcess child;
        if (! child.start (arguments, juce::ChildProcess::wantStdOut))
            return 1;
        if (! child.waitForProcessToFinish (60000))
        {
            child.kill();
            std::printf ("%-28s no answer after 60 s: ended\n", name);
            ++failures;
            continue;
        }
        const auto output = child.readAllProcessOutput();
        if (output.isEmpty())
        {
            std::printf ("%-28s ended without an answer (crashed)\n", name);
            ++failures;
        }
        else
        {
            std::fputs (output.toRawUTF8(), stdout);
            if (child.getExitCode() != 0)
                ++failures;
        }
        std::fflush (stdout);
    }
    return failures == 0 ? 0 : 1;
}
