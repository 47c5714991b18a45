// zal_render: renders the engine offline to a WAV file.
//   zal_render --out FILE.wav [--program PROGRAM.xml] [--events EVENTS.txt]
//              [--rate HZ] [--seconds S] [--block N]
// Without --events a breath swell on middle C is played; without --program
// the default program sounds. See engine/OfflineRender.h for the event text.
#include "WavWriter.h"
#include "engine/OfflineRender.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Hands back the exit code, so main can report and leave in one statement. 2 means bad arguments
// or unusable input; main returns 1 itself when the wave tables or the output file fail.
int usage(const char* message)
{
    std::fprintf(stderr, "%s\nusage: zal_render --out FILE.wav [--program PROGRAM.xml] [--events EVENTS.txt] "
                         "[--rate HZ] [--seconds S] [--block N]\n", message);
    return 2;
}

bool readText(const std::string& path, std::string& text)
{
    // getChildFile resolves a relative path against the working directory and takes an absolute
    // one as it is.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!file.existsAsFile())
        return false;
    // text is only touched on success; an empty file still counts as read.
    text = file.loadFileAsString().toStdString();
    return true;
}
}

int main(int argc, char** argv)
{
    std::string out, programPath, eventsPath;
    double rate = 48000.0, seconds = 3.0;
    int block = 512;
    // Options come in name and value pairs: the body steps i onto the value, the loop then steps
    // past it. A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Tested before the name is looked at, so any lone last word, known or not, is reported as
        // missing its value.
        if (i + 1 >= argc)
            return usage(("missing value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--out") out = value;
        else if (arg == "--program") programPath = value;
        else if (arg == "--events") eventsPath = value;
        else if (arg == "--rate") rate = std::atof(value.c_str());
        else if (arg == "--seconds") seconds = std::atof(value.c_str());
        else if (arg == "--block") block = std::atoi(value.c_str());
        else return usage(("unknown option " + arg).c_str());
    }
    if (out.empty())
        return usage("--out is required");
    // The ranges are written as negated "inside" tests so that NaN, which fails every comparison,
    // is rejected too. They also catch text that is no number: "--rate abc" gives 0 from atof,
    // which is below 8000.
    if (!(rate >= 8000.0 && rate <= 384000.0) || !(seconds > 0.0 && seconds <= 600.0) || block < 1 || block > 65536)
        return usage("rate 8000-384000 Hz, seconds up to 600, block 1-65536");

    ZalCore engine;
    engine.initialise();
    if (!programPath.empty())
    {
        std::string xml;
        if (!readText(programPath, xml))
            return usage(("cannot read " + programPath).c_str());
        // A rejected program ends the run, so a render never goes on with the default sound in
        // place of the one asked for.
        if (!engine.loadProgramFromXml(xml.c_str()))
            return usage("the program XML was not accepted");
    }

    std::vector<OfflineRender::Event> events;
    if (eventsPath.empty())
    {
        // Needs the final length, so it has to come after the options are parsed and checked.
        events = OfflineRender::defaultEvents(seconds);
    }
    else
    {
        std::string text, error;
        if (!readText(eventsPath, text))
            return usage(("cannot read " + eventsPath).c_str());
        if (!OfflineRender::parseEvents(text, events, error))
            return usage(error.c_str());
    }

    engine.prepare(rate);
    engine.initWaveTables();
    // Asked of the class, not of this engine, and settled before rendering: a failure here leaves
    // no output file behind.
    if (!ZalCore::wavesReady())
    {
        std::fprintf(stderr, "the wave tables could not be built\n");
        return 1;
    }

    // Rendering finishes in memory before the output file is opened, so an existing file stays
    // untouched until there is something to write.
    const OfflineRender::Result result = OfflineRender::render(engine, events, rate, seconds, block);
    if (!writeStereoFloatWav(out, result.left, result.right, static_cast<int>(rate)))
    {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s: %zu frames at %g Hz\n", out.c_str(), result.left.size(), rate);
    return 0;
}
