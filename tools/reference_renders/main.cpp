// zal_reference_renders: renders the factory sounds and a fixed set of random
// programs, each with a short breath-and-notes performance, and writes them as
// the engine's reference renders.
//   zal_reference_renders [--out FILE]   (default tests/engine/data/ReferenceRenders.bin.gz)
//   zal_reference_renders --digest [FILE] prints one line per stored case with a
//                                         digest of every bit of today's render
//   zal_reference_renders --measure [FILE] prints per stored case today's
//                                         render's peak and RMS (dB), rough
//                                         frequency (zero crossings), largest
//                                         step between samples and onset, to
//                                         compare two builds' sound before a
//                                         re-pin
//   zal_reference_renders --out FILE --random N --seconds S
//                                         a larger set for a local before/after
//                                         digest comparison (not to commit)
// Run it only when the sound is meant to change; the engine tests compare
// every later render with this file. The digests show whether a rewrite of
// the render changed any bit at all (compare the lines of two builds).
#include "FactorySounds.h"
#include "engine/ParameterTable.h"
#include "engine/ReferenceRenderFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int blockSizes[] = { 512, 64, 100, 1024, 37 };
double seconds = 0.4; // per case
constexpr int framesKept = 700; // per case, spread evenly over the render
int randomPrograms = 32;

std::string performance(int note)
{
    const std::string a = std::to_string(note), b = std::to_string(note + 7);
    return "breath 0 0.06 0 100\n"
           "on 0.01 " + a + " 100\n"
           "cc 0.1 1 80\n"
           "breath 0.12 0.2 100 60\n"
           "on 0.15 " + b + " 90\n"
           "off 0.16 " + a + "\n"
           "bend 0.2 1500\n"
           "cc 0.22 1 40\n"
           "breath 0.25 0.3 60 120\n"
           "off 0.33 " + b + "\n"
           "breath 0.34 0.38 120 0\n";
}

// Random notes, breath moves, vibrato and bends; notes overlap (legato)
// or leave gaps (retrigger).
std::string randomPerformance(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string text;
    double t = 0.0;
    int breath = 0;
    int previous = -1;
    while (t < seconds - 0.05)
    {
        const int note = 30 + static_cast<int>(random() % 70);
        const int target = static_cast<int>(random() % 128);
        const double length = 0.02 + 0.08 * unit(random);
        text += "breath " + std::to_string(t) + " " + std::to_string(t + length) + " " + std::to_string(breath) + " "
                + std::to_string(target) + "\n";
        breath = target;
        text += "on " + std::to_string(t + 0.005) + " " + std::to_string(note) + " "
                + std::to_string(1 + random() % 127) + "\n";
        if (previous >= 0)
            text += "off " + std::to_string(t + (random() % 2 == 0 ? 0.0 : 0.01)) + " " + std::to_string(previous) + "\n";
        if (random() % 2 == 0)
            text += "cc " + std::to_string(t + 0.01) + " 1 " + std::to_string(random() % 128) + "\n";
        if (random() % 3 == 0)
            text += "bend " + std::to_string(t + 0.02) + " " + std::to_string(static_cast<int>(random() % 16384) - 8192)
                    + "\n";
        previous = note;
        t += length + 0.02 + 0.06 * unit(random);
    }
    if (previous >= 0)
        text += "off " + std::to_string(seconds - 0.04) + " " + std::to_string(previous) + "\n";
    return text;
}

// Half the values drawn anywhere in their range, the rest at the defaults.
void randomValues(std::mt19937& random, float* values)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (unsigned i = 0; i < ZalParameters::count; ++i)
    {
        const ParameterInfo* row = ZalParameters::info(i);
        float v = row->defaultValue;
        if (random() % 2 == 0)
        {
            v = row->minimum + (row->maximum - row->minimum) * unit(random);
            if (row->type != ZalParameters::typeContinuous && row->type != ZalParameters::typeCents)
                v = std::round(v);
        }
        values[i] = ZalParameters::clamp(i, v);
    }
}

// Largest difference of two renders of one length, relative to a peak.
double largestDifference(const OfflineRender::Result& a, const OfflineRender::Result& b, float peak)
{
    if (a.left.size() != b.left.size() || a.right.size() != b.right.size())
        return 1.0;
    double worst = 0.0;
    for (size_t n = 0; n < a.left.size(); ++n)
        worst = std::max({ worst, std::fabs(static_cast<double>(a.left[n]) - b.left[n]),
                           std::fabs(static_cast<double>(a.right[n]) - b.right[n]) });
    return worst / peak;
}

// Some programs feed a resonant filter back into itself hard enough that its
// phase drifts with every rounding: moving each continuous setting of the
// two ladder filters by the smallest step a float can take then moves the
// render by far more than its stored resolution. No rewrite of the filters
// that rounds differently could keep such a render within -80 dB, so a
// random program whose render moves by more than -96 dB is drawn again.
bool amplifiesRounding(const ReferenceRenders::Case& c, const OfflineRender::Result& r)
{
    ReferenceRenders::Case nudged = c;
    for (unsigned i = 0; i < ZalParameters::count; ++i)
    {
        const ParameterInfo* row = ZalParameters::info(i);
        const juce::String identifier(row->identifier);
        if (row->type != ZalParameters::typeContinuous
            || !(identifier.startsWith("Filter1") || identifier.startsWith("Filter2")))
            continue;
        float& v = nudged.values[i];
        v = v < row->maximum ? std::nextafter(v, row->maximum) : std::nextafter(v, row->minimum);
    }
    return largestDifference(r, ReferenceRenders::renderCase(nudged), c.peak) > std::pow(10.0, -96.0 / 20.0);
}

bool fill(ReferenceRenders::Case& c, bool mayAmplifyRounding)
{
    const OfflineRender::Result r = ReferenceRenders::renderCase(c);
    c.peak = ReferenceRenders::peakOf(r);
    if (r.left.empty() || !std::isfinite(c.peak) || c.peak < 1.0e-3f)
        return false;
    if (amplifiesRounding(c, r))
    {
        std::fprintf(stderr, "%s: a rounding-sized change of its settings moves it by more than -96 dB%s\n", c.name.c_str(),
                     mayAmplifyRounding ? " (kept)" : " (drawn again)");
        if (!mayAmplifyRounding)
            return false;
    }
    c.stride = std::max<int>(1, static_cast<int>(r.left.size()) / framesKept);
    c.frames.clear();
    for (size_t n = 0; n < r.left.size(); n += static_cast<size_t>(c.stride))
    {
        c.frames.push_back(ReferenceRenders::quantise(r.left[n], c.peak));
        c.frames.push_back(ReferenceRenders::quantise(r.right[n], c.peak));
    }
    return true;
}
}

// Digest lines of today's render of every stored case.
int printDigests(const juce::File& file)
{
    std::vector<ReferenceRenders::Case> cases;
    if (!ReferenceRenders::read(file, cases))
    {
        std::fprintf(stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    for (const ReferenceRenders::Case& c : cases)
    {
        const OfflineRender::Result r = ReferenceRenders::renderCase(c);
        juce::MemoryBlock bits;
        bits.append(r.left.data(), r.left.size() * sizeof(float));
        bits.append(r.right.data(), r.right.size() * sizeof(float));
        std::printf("%s %s\n", juce::SHA256(bits).toHexString().substring(0, 16).toRawUTF8(), c.name.c_str());
    }
    return 0;
}

// Level, rough pitch, clicks and onset of today's render of every stored case.
int printMeasures(const juce::File& file)
{
    std::vector<ReferenceRenders::Case> cases;
    if (!ReferenceRenders::read(file, cases))
    {
        std::fprintf(stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("case\tpeak_db\trms_db\tcrossings_hz\tlargest_step\tonset\n");
    for (const ReferenceRenders::Case& c : cases)
    {
        const OfflineRender::Result r = ReferenceRenders::renderCase(c);
        double sum = 0.0;
        float step = 0.0f;
        int crossings = 0;
        size_t onset = r.left.size();
        for (size_t n = 0; n < r.left.size(); ++n)
        {
            sum += static_cast<double>(r.left[n]) * r.left[n] + static_cast<double>(r.right[n]) * r.right[n];
            if (onset == r.left.size() && std::max(std::fabs(r.left[n]), std::fabs(r.right[n])) > 1.0e-4f)
                onset = n;
            if (n > 0)
            {
                step = std::max({ step, std::fabs(r.left[n] - r.left[n - 1]), std::fabs(r.right[n] - r.right[n - 1]) });
                crossings += (r.left[n] >= 0.0f) != (r.left[n - 1] >= 0.0f) ? 1 : 0;
            }
        }
        const double rms = std::sqrt(sum / (2.0 * static_cast<double>(std::max<size_t>(1, r.left.size()))));
        std::printf("%s\t%.2f\t%.2f\t%.1f\t%.4f\t%zu\n", c.name.c_str(),
                    20.0 * std::log10(std::max(1.0e-9f, ReferenceRenders::peakOf(r))), 20.0 * std::log10(std::max(1.0e-9, rms)),
                    0.5 * crossings / c.seconds, static_cast<double>(step), onset);
    }
    return 0;
}

int main(int argc, char** argv)
{
    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("tests/engine/data/ReferenceRenders.bin.gz");
    const bool digest = argc >= 2 && std::string(argv[1]) == "--digest";
    const bool measure = argc >= 2 && std::string(argv[1]) == "--measure";
    if ((digest || measure) && argc <= 3)
    {
        ZalCore engine;
        engine.initialise();
        engine.initWaveTables();
        if (!ZalCore::wavesReady())
            return 1;
        const juce::File file = argc == 3 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]) : out;
        return digest ? printDigests(file) : printMeasures(file);
    }
    for (int a = 1; a < argc; a += 2)
    {
        const std::string option = argv[a];
        const char* value = a + 1 < argc ? argv[a + 1] : nullptr;
        if (value != nullptr && option == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (value != nullptr && option == "--random" && std::atoi(value) > 0)
            randomPrograms = std::atoi(value);
        else if (value != nullptr && option == "--seconds" && std::atof(value) >= 0.1 && std::atof(value) <= 60.0)
            seconds = std::atof(value);
        else
        {
            std::fprintf(stderr, "usage: zal_reference_renders [--out FILE] [--random N] [--seconds S]\n");
            return 2;
        }
    }

    ZalCore engine;
    engine.initialise();
    engine.initWaveTables(); // at 44.1 kHz, as the engine tests share them
    if (!ZalCore::wavesReady())
    {
        std::fprintf(stderr, "the wave tables could not be built\n");
        return 1;
    }

    std::vector<ReferenceRenders::Case> cases;
    int k = 0;
    for (const FactorySound& sound : factorySounds())
    {
        ReferenceRenders::Case c;
        c.name = sound.name;
        c.rate = rates[k % 4];
        c.blockSize = blockSizes[k % 5];
        c.seconds = seconds;
        for (unsigned i = 0; i < ZalParameters::count; ++i)
            c.values[i] = ZalParameters::info(i)->defaultValue;
        for (const auto& [identifier, value] : sound.values)
        {
            const int index = ZalParameters::findIndex(identifier);
            if (index < 0)
            {
                std::fprintf(stderr, "%s: no parameter %s\n", sound.name, identifier);
                return 1;
            }
            c.values[index] = ZalParameters::clamp(static_cast<unsigned>(index), value);
        }
        c.events = performance(sound.note);
        if (!fill(c, true))
        {
            std::fprintf(stderr, "%s: silent or not finite\n", sound.name);
            return 1;
        }
        cases.push_back(std::move(c));
        ++k;
    }

    std::mt19937 random(2026);
    for (int made = 0, tries = 0; made < randomPrograms && tries < 20 * randomPrograms; ++tries)
    {
        ReferenceRenders::Case c;
        c.name = "random " + std::to_string(made + 1);
        c.rate = rates[k % 4];
        c.blockSize = blockSizes[k % 5];
        c.seconds = seconds;
        randomValues(random, c.values);
        c.events = randomPerformance(random);
        if (!fill(c, false))
            continue; // silent draws test nothing, sensitive ones only rounding
        cases.push_back(std::move(c));
        ++made;
        ++k;
    }

    if (!ReferenceRenders::write(out, cases))
    {
        std::fprintf(stderr, "cannot write %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("wrote %zu cases to %s (%lld bytes)\n", cases.size(), out.getFullPathName().toRawUTF8(),
                static_cast<long long>(out.getSize()));
    return 0;
}
