// What the Sounds folder costs an instance: the time to construct it, the
// time from a list's request to the list filled (a walk of the folder), and
// the resident memory each further instance adds with its list filled. Each
// case builds its folder in HOME and runs in a process of its own (the
// program starts itself once per case); a case that has not answered after
// 600 s is ended.
//
//     zal_sounds_folder_bench            every case, one line each
//     zal_sounds_folder_bench <case>     one case
//
// The budget: a folder of 2,000 ordinary programs listed within 1 s and for
// 50 MB per instance ("ordinary-2000"). The other cases are folders that
// cost an instance minutes or hundreds of megabytes when the whole programs
// were read at construction (buildFolder says what each holds). Run it with
// a HOME that holds the wave cache (tests/support/run_in_own_home.sh).
#include "processor/XmlDocumentText.h"
#include "processor/ZalAudioProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
const char* const caseNames[] {
    "empty", "ordinary-2000", "large-100", "comments-100", "names-200", "names-400", "link-to-root", "deep-chain", "huge-name",
};

constexpr int instances = 4;

long statusKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::strlen (field)));
    return -1;
}

void resetPeakResidentSize()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

juce::File soundsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Documents/ZAL/Sounds");
}

void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

// A program state as the export writes it, named `name`, with `extra` put in
// before the end of its ZALProgram element.
juce::String programText (const juce::XmlElement& bankEntry, const juce::String& name, const juce::String& extra = {})
{
    juce::XmlElement state (bankEntry);
    state.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->getFirstChildElement()->setText (name);
    auto text = zal::xmlDocumentText (state);
    if (extra.isNotEmpty())
    {
        const auto at = text.indexOf ("</ZALProgram>");
        text = text.substring (0, at) + extra + text.substring (at);
    }
    return text;
}

// Fills the folder for a case; false for an unknown case.
bool buildFolder (const juce::String& name, const juce::XmlElement& bank)
{
    const auto sounds = soundsFolder();
    sounds.deleteRecursively();
    sounds.createDirectory();
    const auto entry = [&bank] (int i) { return *bank.getChildElement (i % bank.getNumChildElements()); };

    if (name == "empty")
        return true;
    if (name == "ordinary-2000")
    {
        // In 20 folders of 100, as a player sorts them.
        for (int i = 0; i < 2000; ++i)
            write (sounds.getChildFile ("Pack " + juce::String (i / 100)).getChildFile ("Program " + juce::String (i) + ".zalprog"),
                   programText (entry (i), "Program " + juce::String (i)));
        return true;
    }
    if (name == "large-100")
    {
        // Files of 480 KB that a bound of 128 K elements took: elements put in each.
        for (int i = 0; i < 100; ++i)
        {
            const auto text = programText (entry (i), "Large " + juce::String (i));
            const auto room = 480 * 1024 - (int) text.getNumBytesAsUTF8();
            write (sounds.getChildFile ("Large " + juce::String (i) + ".xml"),
                   programText (entry (i), "Large " + juce::String (i), juce::String::repeatedString ("<x/>", room / 4)));
        }
        return true;
    }
    if (name == "comments-100")
    {
        // Files of 480 KB: a long comment each.
        for (int i = 0; i < 100; ++i)
        {
            auto text = programText (entry (i), "Large " + juce::String (i)).replace ("<Comment/>", "<Comment></Comment>");
            const auto at = text.indexOf ("</Comment>");
            const auto room = 480 * 1024 - (int) text.getNumBytesAsUTF8();
            write (sounds.getChildFile ("Large " + juce::String (i) + ".xml"),
                   text.substring (0, at) + juce::String::repeatedString ("x", room) + text.substring (at));
        }
        return true;
    }
    if (name.startsWith ("names-"))
    {
        // Programs of 2,040 different names each, most of them the file's own.
        const int files = name.fromFirstOccurrenceOf ("-", false, false).getIntValue();
        for (int f = 0; f < files; ++f)
        {
            std::set<juce::String> own;
            const std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e) {
                own.insert (e.getTagName());
                for (int a = 0; a < e.getNumAttributes(); ++a)
                    own.insert (e.getAttributeName (a));
                for (auto* child : e.getChildIterator())
                    if (! child->isTextElement())
                        collect (*child);
            };
            collect (entry (f));
            juce::MemoryOutputStream extra;
            for (int i = 0; i < 2040 - (int) own.size(); ++i)
                extra << "<f" << f << "n" << i << "/>";
            write (sounds.getChildFile ("Names " + juce::String (f) + ".xml"), programText (entry (f), "Names " + juce::String (f), extra.toString()));
        }
        return true;
    }
    if (name == "link-to-root")
    {
        write (sounds.getChildFile ("Mine.zalprog"), programText (entry (0), "Mine"));
        return juce::File ("/").createSymbolicLink (sounds.getChildFile ("root"), true);
    }
    if (name == "deep-chain")
    {
        // 1,000 folders, each inside the last, a program in every tenth.
        auto folder = sounds;
        for (int i = 0; i < 1000; ++i)
        {
            folder = folder.getChildFile ("d");
            if (i % 10 == 0)
                write (folder.getChildFile ("Deep " + juce::String (i) + ".xml"), programText (entry (i), "Deep " + juce::String (i)));
        }
        return true;
    }
    if (name == "huge-name")
    {
        write (sounds.getChildFile ("Huge.xml"), programText (entry (0), juce::String::repeatedString ("n", 1000 * 1000)));
        return true;
    }
    return false;
}

// Asks the instance for its list of the folder and waits until it is filled.
void listFolder (ZalAudioProcessor& processor)
{
    processor.scanUserProgramFiles();
    while (processor.isScanningUserPrograms())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

std::unique_ptr<ZalAudioProcessor> makeLoaded()
{
    auto processor = std::make_unique<ZalAudioProcessor>();
    while (! processor->isLoadingFinished())
        juce::Thread::sleep (5);
    return processor;
}

int runCase (const juce::String& name)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    {
        // The bank's programs, from an instance that sees an empty folder.
        soundsFolder().deleteRecursively();
        auto source = makeLoaded();
        if (! buildFolder (name, *source->getProgramBank()))
        {
            std::fprintf (stderr, "no case %s\n", name.toRawUTF8());
            return 2;
        }
    }

    // The first instance pays for the shared wave tables.
    std::vector<std::unique_ptr<ZalAudioProcessor>> kept;
    kept.push_back (makeLoaded());
    listFolder (*kept.back());

    double construct = 0.0, list = 0.0, peakMB = 0.0;
    const long residentBefore = statusKilobytes ("VmRSS:");
    for (int i = 1; i < instances; ++i)
    {
        const long before = statusKilobytes ("VmRSS:");
        resetPeakResidentSize();
        auto start = std::chrono::steady_clock::now();
        kept.push_back (std::make_unique<ZalAudioProcessor>());
        construct += secondsSince (start);
        start = std::chrono::steady_clock::now();
        listFolder (*kept.back());
        list += secondsSince (start);
        peakMB = std::max (peakMB, (double) (statusKilobytes ("VmHWM:") - before) / 1024.0);
    }
    const double perInstanceMB = (double) (statusKilobytes ("VmRSS:") - residentBefore) / 1024.0 / (instances - 1);
    const int listed = kept.back()->getNumUserPrograms();
    int longestName = 0;
    for (int i = 0; i < listed; ++i)
        longestName = std::max (longestName, kept.back()->getUserProgramName (i).length());

    std::printf ("%-14s %6d listed (longest name %7d)  construct %7.3f s  list %8.3f s  %8.1f MB per instance  peak %8.1f MB\n",
                 name.toRawUTF8(), listed, longestName, construct / (instances - 1), list / (instances - 1), perInstanceMB, peakMB);
    if (name == "ordinary-2000")
        std::printf ("%-14s budget 1 s, 50 MB per instance: %s\n", "",
                     list / (instances - 1) <= 1.0 && perInstanceMB <= 50.0 ? "within" : "OVER");
    std::fflush (stdout);
    kept.clear();
    soundsFolder().deleteRecursively();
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
        if (! child.waitForProcessToFinish (600000))
        {
            child.kill();
            std::printf ("%-14s no answer after 600 s: ended\n", name);
            ++failures;
            continue;
        }
        const auto output = child.readAllProcessOutput();
        if (output.isEmpty())
        {
            std::printf ("%-14s ended without an answer (crashed)\n", name);
            ++failures;
        }
        else
            std::fputs (output.toRawUTF8(), stdout);
        std::fflush (stdout);
    }
    return failures == 0 ? 0 : 1;
}
