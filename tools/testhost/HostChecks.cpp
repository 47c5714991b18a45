/*
 * Runs a fixed series of checks against one loaded plug-in and returns whether all of them held.
 * runHostChecks at the end loads the plug-in and passes the same host and the same CheckReport
 * from check to check, so what one check changes, such as effects switched off or parameter values
 * moved, is still in force for the next. Each check notes the failure count on entry, reports
 * deviations through expect and closes with done. The state checks load further instances of their
 * own and compare them with the shared host. The order of calls therefore matters: the default
 * editor size is read before anything is restored, and sound is awaited before later checks play
 * notes.
 */
#include "tools/testhost/HostChecks.h"

#include "effects/ZalChorus.h"
#include "effects/ZalDelay.h"
#include "effects/ZalPhaser.h"
#include "effects/ZalReverb.h"
#include "engine/ZalCore.h"
#include "tools/testhost/HostedEditorResize.h"
#include "tools/testhost/HostedStateChunk.h"
#include "tools/testhost/PluginHost.h"

#include <cmath>
#include <iostream>

namespace
{
// Collects the results of all checks in a run. Single deviations print at once, while the PASS or
// FAIL line of a whole check comes from comparing two readings of the counter.
struct CheckReport
{
    // Grows over the whole run and is never set back, so a check has to read it before its first
    // expect.
    int failures = 0;

    void expect (bool ok, const juce::String& what)
    {
        if (! ok)
        {
            ++failures;
            std::cout << "FAIL " << what << "\n";
        }
    }
    // failuresBefore is the count the check read on entry, so earlier failures don't spoil a later
    // check. With 2 failures before and 2 now the line says PASS; with 3 now it says FAIL.
    void done (const char* check, int failuresBefore)
    {
        std::cout << (failures == failuresBefore ? "PASS " : "FAIL ") << check << "\n";
    }
};

// One parameter as the plug-in's own tables describe it, to be held against what the host sees.
// row is borrowed, not owned, and choices stays empty unless the core supplies a list of texts.
struct ExpectedParameter
{
    juce::String id;
    const ParameterInfo* row;
    juce::StringArray choices;
};

std::vector<ExpectedParameter> expectedParameters()
{
    // The identifiers are built here exactly as findParameter needs them: "0" to "199" for the
    // core's parameters, then "Fx2,1" for parameter 1 of effect slot 2. checkParameters expects
    // 227 in total, which leaves 27 for the five slots together.
    std::vector<ExpectedParameter> all;
    for (unsigned i = 0; i < 200; ++i)
    {
        ExpectedParameter e { juce::String (i), ZalCore::getParameterInfo (i), {} };
        int count = 0;
        if (const auto* texts = ZalCore::getParameterChoices (i, count))
            for (int c = 0; c < count; ++c)
                e.choices.add (texts[c]);
        all.push_back (e);
    }
    // Static, so the effects outlive this call: the returned list keeps pointers obtained from
    // them.
    static ZalPhaser phaser;
    static ZalChorus chorus;
    static ZalDelay delay;
    static ZalReverb reverb;
    // The position in this array is the slot number in the identifier. The delay stands in it
    // twice, so Fx2 and Fx3 are checked against the same rows.
    const KdfxCore* chain[] { &phaser, &chorus, &delay, &delay, &reverb };
    for (int e = 0; e < 5; ++e)
        for (int p = 0; p < chain[e]->getNumParameters(); ++p)
            all.push_back ({ "Fx" + juce::String (e) + "," + juce::String (p), chain[e]->getParameterInfo (p), {} });
    return all;
}

// The text a host shows at the range's two ends.
std::pair<juce::String, juce::String> endTexts (const ExpectedParameter& e)
{
    // The row's type decides how a value is written. Type 2 takes the first and last choice rather
    // than the numeric limits, and type 4 drops the decimals by going through int, so a minimum of
    // -12 is expected as "-12".
    switch (e.row->type)
    {
        case 1: return { "Off", "On" };
        case 2: return { e.choices[0], e.choices[e.choices.size() - 1] };
        case 4: return { juce::String ((int) e.row->minimum), juce::String ((int) e.row->maximum) };
        default: return { juce::String (e.row->minimum), juce::String (e.row->maximum) };
    }
}

// Measures the pitch by autocorrelation: the signal is multiplied with itself shifted by each lag,
// and the lag of best agreement is the period. It looks between 40 and 2000 Hz, at 48000 Hz lags
// 24 to 1200. The input must be longer than the largest lag plus two samples, or there is nothing
// to sum.
double estimatePitch (const std::vector<float>& x, double rate)
{
    const int minLag = (int) (rate / 2000.0), maxLag = (int) (rate / 40.0);
    // The same number of products goes into each lag, so the sums can be compared. The 2 held back
    // keeps i + lag inside x even at maxLag + 1.
    const int n = (int) x.size() - maxLag - 2;
    // One entry beyond maxLag, because the peak search and the interpolation read both neighbours
    // of a lag.
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (int i = 0; i < n; ++i)
            r[(size_t) lag] += (double) x[(size_t) i] * x[(size_t) (i + lag)];
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;
    // A periodic signal agrees with itself after two or more periods as well as after one, so the
    // strongest lag may be a multiple of the period. At 48000 Hz the period of A4 is 109.09
    // samples and eleven of them make exactly 1200, which would read as 40 Hz. The first local
    // peak above 90 % of the strongest is taken instead, here the one at 109.
    for (int lag = minLag; lag < best; ++lag)
        if (r[(size_t) lag] > 0.9 * r[(size_t) best] && r[(size_t) lag] >= r[(size_t) lag - 1]
            && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            best = lag;
            break;
        }
    // A parabola through the peak and its neighbours places the top between whole lags. With a =
    // 0.8, b = 1.0 and c = 0.9 the shift is 0.5 * -0.1 / -0.3, about 0.17 towards c. Without it,
    // lags 109 and 110 at 48000 Hz lie almost 16 cents apart, too coarse for the 5 cents allowed
    // below.
    const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
    return rate / (best + 0.5 * (a - c) / (a - 2.0 * b + c));
}

void checkLoadingThenSound (PluginHost& host, CheckReport& report)
{
    const int before = report.failures;
    // The first blocks come right after loading: the wave tables are still
    // on their way, and a held note with breath must stay silent.
    // A warm cache can finish before the first block; then silence cannot be
    // told apart here (the processor tests check it against the loading state).
    auto& first = host.render (PluginHost::noteWithBreath (69));
    // An early sound is reported as a skip and leaves the failure count alone.
    if (! PluginHost::isSilent (first))
        std::cout << "SKIP silence while loading: the tables were ready before the first block\n";

    // Keep playing the note until the tables are ready and it sounds.
    report.expect (host.waitUntilSounding (120000.0), "no sound two minutes after loading");

    // Effects off through the host, so the pitch is the voice's own.
    for (auto id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0" })
        if (auto* p = host.findParameter (id))
            p->setValueNotifyingHost (1.0f);

    // Filled from block 100 on, so the start of the note and the switching of the effects stay out
    // of the pitch measurement. Peak and range are taken over all 200 blocks.
    std::vector<float> mono;
    float peak = 0.0f;
    // Stays false once a sample has left the range. A sample that is not a number fails as well,
    // since its comparison with 1 is false.
    bool inRange = true;
    // Presses the note again now that the effects have been told to switch off; this block's
    // output is not measured.
    host.render (PluginHost::noteWithBreath (69));
    for (int b = 0; b < 200; ++b)
    {
        auto& block = host.render();
        for (int k = 0; k < block.getNumSamples(); ++k)
        {
            const float l = block.getSample (0, k), r = block.getSample (1, k);
            inRange = inRange && std::abs (l) <= 1.0f && std::abs (r) <= 1.0f;
            peak = juce::jmax (peak, std::abs (l), std::abs (r));
            if (b >= 100)
                mono.push_back (l + r);
        }
    }
    report.expect (peak > 0.05f, "a note with breath is too quiet: peak " + juce::String (peak));
    report.expect (inRange, "samples outside [-1, 1]");
    const double f = estimatePitch (mono, PluginHost::sampleRate);
    // Distance from 440 Hz in hundredths of a semitone, so the limit means the same at any pitch.
    // 441 Hz is 3.9 cents high and passes, 442 Hz is 7.9 cents high and fails.
    const double cents = 1200.0 * std::log2 (f / 440.0);
    report.expect (std::abs (cents) < 5.0, "A4 measured at " + juce::String (f, 2) + " Hz");
    std::cout << "     A4 at " << juce::String (f, 3) << " Hz, peak " << peak << "\n";
    report.done ("silence while loading, then a note with breath in tune within [-1, 1]", before);
}

// Walks the list built from the plug-in's tables and looks each entry up by identifier, so the
// order in which the host lists its parameters plays no part.
void checkParameters (PluginHost& host, CheckReport& report)
{
    const int before = report.failures;
    report.expect (host.plugin().getName() == "ZAL3", "name is " + host.plugin().getName());
    int found = 0;
    for (const auto& e : expectedParameters())
    {
        auto* p = host.findParameter (e.id);
        if (p == nullptr)
        {
            // Reported and skipped, because the lines below use the pointer.
            report.expect (false, "parameter " + e.id + " not found");
            continue;
        }
        ++found;
        // The 100 is the longest text asked for, ample enough that names aren't cut short before
        // the comparison.
        report.expect (p->getName (100) == e.row->displayName, e.id + " is named " + p->getName (100));
        report.expect (p->getLabel() == e.row->unit, e.id + " has the label " + p->getLabel());
        // A host works with values from 0 to 1, so 0 and 1 must show the texts of the range's two
        // ends.
        const auto [low, high] = endTexts (e);
        report.expect (p->getText (0.0f, 100) == low, e.id + " shows " + p->getText (0.0f, 100) + " at 0");
        report.expect (p->getText (1.0f, 100) == high, e.id + " shows " + p->getText (1.0f, 100) + " at 1");
    }
    // Missing parameters have been reported one by one already. The total also catches a change in
    // the tables themselves: one more effect parameter, present on both sides, would give 228.
    report.expect (found == 227, juce::String (found) + " of 227 parameters found");
    report.done ("name and the 227 parameters by identifier, with names, ranges and value texts", before);
}

void checkProgramChangeFiltered (PluginHost& host, CheckReport& report)
{
    const int before = report.failures;
    const int program = host.plugin().getCurrentProgram();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    host.render (midi);
    // Gives the message thread 50 ms, so that a program change handed on to it would have taken
    // effect before the program is read again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    report.expect (host.plugin().getCurrentProgram() == program, "a MIDI program change was obeyed in the plug-in");
    report.done ("MIDI program change filtered in the plug-in", before);
}

void checkStateRoundTrip (PluginHost& first, const juce::File& bundle, CheckReport& report)
{
    const int before = report.failures;
    // Paired by position with the values below, which are on the host's 0 to 1 scale. Two belong
    // to the core and two to effects, so both kinds are moved before saving.
    const char* ids[] { "37", "38", "Fx2,1", "Fx4,4" };
    const float values[] { 0.3f, 0.7f, 0.25f, 0.6f };
    for (int i = 0; i < 4; ++i)
        if (auto* p = first.findParameter (ids[i]))
            p->setValueNotifyingHost (values[i]);
    first.render(); // the host delivers parameter changes with the next block
    const auto state = first.saveState();
    report.expect (state.getSize() > 8, "empty state");

    // A fresh instance starts without the changes made above, so matching values have to come
    // through the saved state.
    PluginHost second;
    juce::String error;
    report.expect (second.load (bundle, error), "second instance: " + error);
    second.restoreState (state);
    // Compares the whole expected list, not just the four parameters moved above, so a restore
    // that disturbs another one is caught too.
    for (const auto& e : expectedParameters())
    {
        auto* a = first.findParameter (e.id);
        auto* b = second.findParameter (e.id);
        // A parameter missing from the first instance was reported by checkParameters, so it is
        // passed over here. The tolerance is in host units: 0.3 may come back as 0.3005 but not as
        // 0.302.
        if (a != nullptr && b != nullptr)
            report.expect (std::abs (a->getValue() - b->getValue()) < 1e-3f,
                           e.id + " restored as " + juce::String (b->getValue()) + ", saved "
                               + juce::String (a->getValue()));
    }
    report.done ("state saved from one instance restores in another", before);
}

// Renders the same phrase from a freshly reset start; returns the blocks.
std::vector<float> phrase (PluginHost& host)
{
    // Release, prepare, then lift breath and keys, in this order and before the first block, so
    // that both instances start the note from the same condition.
    host.plugin().releaseResources();
    host.plugin().prepareToPlay (PluginHost::sampleRate, PluginHost::blockSize);
    std::vector<float> out;
    // Both instances see the same breath rise, and no key an earlier check
    // left down changes how the note starts.
    host.releaseBreathAndKeys();
    for (int b = 0; b < 120; ++b)
    {
        // The note is pressed in the first block and held through the other 119. It is not
        // released at the end; the next phrase on the same host lifts it.
        auto& block = host.render (b == 0 ? PluginHost::noteWithBreath (62) : juce::MidiBuffer());
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block.getNumSamples(); ++k)
                out.push_back (block.getSample (c, k));
    }
    return out;
}

// The text stored under a tag. An absent element yields a marker that equals none of the expected
// values, so a dropped option fails its comparison and the message shows why.
juce::String optionText (const juce::XmlElement& chunk, const char* tag)
{
    auto* e = chunk.getChildByName (tag);
    return e != nullptr ? e->getAllSubText() : "<absent>";
}

void checkStateSoundAndOptions (PluginHost& first, const juce::File& bundle, CheckReport& report)
{
    const int before = report.failures;
    const auto state = first.saveState();
    // The chunk is the part that gets edited further down; the state itself is kept, because
    // withPluginChunkXml needs it to put the edited chunk back.
    auto chunk = readPluginChunkXml (state);
    // Without a chunk the rest has nothing to work on. The early exit still goes through done, so
    // the check prints its closing line.
    report.expect (chunk != nullptr && chunk->hasTagName ("ZALState"), "no ZALState chunk in the host state");
    if (chunk == nullptr)
        return report.done ("state restores the same sound and options in another instance; option edge cases", before);

    // The same sound: both instances play one phrase from a reset start.
    PluginHost second;
    juce::String error;
    report.expect (second.load (bundle, error), "second instance: " + error);
    second.restoreState (state);
    // A new instance plays silence until its wave tables are in.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Press and release fit into one block, with the release on its last sample, so the note can
    // be tried again block after block without leaving a key down.
    auto pressAndRelease = PluginHost::noteWithBreath (62);
    pressAndRelease.addEvent (juce::MidiMessage::noteOff (1, 62), PluginHost::blockSize - 1);
    // Ends at the first audible block or after two minutes. The pause of a millisecond leaves time
    // for loading. If the instance stays silent, the loop ends without a report and the level
    // comparison below fails.
    while (PluginHost::isSilent (second.render (pressAndRelease)) && juce::Time::getMillisecondCounterHiRes() - start < 120000.0)
        juce::Thread::sleep (1);
    // Free-running modulation keeps its phase across a reset, so the samples
    // may differ: the level and the pitch must not.
    const auto a = phrase (first), b = phrase (second);
    // Root mean square level. The divisor is at least 1, so an empty input gives 0 instead of a
    // division by zero.
    const auto rms = [] (const std::vector<float>& x)
    {
        double sum = 0.0;
        for (auto v : x)
            sum += (double) v * v;
        return std::sqrt (sum / (double) juce::jmax<size_t> (1, x.size()));
    };
    const auto leftHalf = [] (const std::vector<float>& x)
    {
        std::vector<float> left;
        for (size_t i = x.size() / 2; i < x.size(); i += 2)
            left.push_back (x[i]);
        return left;
    };
    const double levelA = rms (a), levelB = rms (b);
    const double pitchA = estimatePitch (leftHalf (a), PluginHost::sampleRate);
    const double pitchB = estimatePitch (leftHalf (b), PluginHost::sampleRate);
    std::cout << "     restored phrase: level " << levelA << " / " << levelB << ", pitch " << pitchA << " / " << pitchB
              << " Hz\n";
    report.expect (levelA > 0.01, "the phrase is silent");
    // The margin is a share of the first level: against 0.100 a level of 0.101 passes and 0.103
    // fails. The floor checked just before keeps two silent phrases from counting as a match.
    report.expect (std::abs (levelA - levelB) < 0.02 * levelA, "restored level differs");
    report.expect (std::abs (1200.0 * std::log2 (pitchB / pitchA)) < 1.0, "restored pitch differs");

    // Options, including the edge cases, as the second instance saves them again.
    struct Case
    {
        const char* tag;
        const char* stored;
        const char* expected;
    };
    // Each row is an option's tag, the text put into the state and the text the plug-in must save
    // afterwards. Where the last two differ, the stored value isn't accepted as it stands: a
    // tuning of 450 comes back as 445, knob mode 7 as 0, breath controller 200 as 2 and the huge
    // width as -1. The other rows must come back unchanged, the two effect bypasses with opposite
    // values so that one can't stand in for the other.
    const Case cases[] { { "ProgramIndex", "5", "5" },      { "Tuning", "450", "445" },
                         { "KnobMode", "7", "0" },          { "BreathCC", "200", "2" },
                         { "VibratoCC", "11", "11" },       { "GlideCC", "96", "96" },
                         { "EditorWidth", "99999999", "-1" }, { "EditorHeight", "600", "600" },
                         { "MobileEditor", "1", "1" },      { "DesktopEditorSize", "3", "3" },
                         { "MidiProgramChangeFilter", "0", "0" }, { "FxBypassChorus", "1", "1" },
                         { "FxBypassReverb", "0", "0" } };
    for (const auto& c : cases)
        if (auto* e = chunk->getChildByName (c.tag))
        {
            // The old text has to go first, since addTextElement appends: "3" followed by "5"
            // would read as "35".
            e->deleteAllChildElements();
            e->addTextElement (c.stored);
        }
    // Another fresh instance, so nothing the second one was given can show up in the result.
    PluginHost third;
    report.expect (third.load (bundle, error), "third instance: " + error);
    third.restoreState (withPluginChunkXml (state, *chunk));
    auto saved = readPluginChunkXml (third.saveState());
    report.expect (saved != nullptr, "the restored instance saves no chunk");
    if (saved != nullptr)
    {
        for (const auto& c : cases)
            report.expect (optionText (*saved, c.tag) == c.expected,
                           juce::String (c.tag) + " " + c.stored + " saved back as " + optionText (*saved, c.tag));
        // The edited sound survives the program selection that comes with the options.
        auto* program = saved->getChildByName ("CurrentProgram");
        // The sound as it was stored, next to program index 5. If selecting that program replaced
        // the restored sound with the program's own, the two elements would differ.
        auto* original = chunk->getChildByName ("CurrentProgram");
        // Both elements must exist. The false makes the order of attributes count as well.
        const bool survived = program != nullptr && original != nullptr && program->isEquivalentTo (original, false);
        if (! survived && program != nullptr && original != nullptr)
            std::cout << "     restored:\n" << original->toString().toStdString() << "\n     saved back:\n"
                      << program->toString().toStdString() << "\n";
        report.expect (survived, "the edited sound did not survive restoring program 5");
    }
    report.done ("state restores the same sound and options in another instance; option edge cases", before);
}
// The host asks for the plug-in's editor as a DAW does when the user opens
// it: the product editor at the default desktop size, not the generic one.
void checkEditor (PluginHost& host, CheckReport& report)
{
    const int before = report.failures;
    // The caller owns the editor. Nothing has been restored into this host yet, so the size is the
    // plug-in's default.
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditorIfNeeded());
    report.expect (editor != nullptr, "the plug-in gave no editor");
    if (editor != nullptr)
        report.expect (editor->getWidth() == 1460 && editor->getHeight() == 800,
                       "editor size " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight())
                           + ", expected 1460 x 800");
    // createEditorIfNeeded hands back the open editor while there is one, so it has to be deleted
    // before each new request.
    editor.reset();

    // A restored state's layout and size are the next editor's.
    struct Stored
    {
        const char* mobile;
        const char* size;
        int width, height;
    };
    // The same size number means different pixels per layout: "2" is 1168 x 640 with mobile "0"
    // and 1136 x 640 with "1". The last row brings the plug-in back to 1460 x 800 for the checks
    // that follow.
    for (const auto& c : { Stored { "0", "2", 1168, 640 }, Stored { "1", "2", 1136, 640 }, Stored { "0", "5", 1460, 800 } })
    {
        const auto state = host.saveState();
        auto chunk = readPluginChunkXml (state);
        report.expect (chunk != nullptr, "no state chunk to store the editor size in");
        if (chunk == nullptr)
            break;
        for (auto [tag, text] : { std::pair { "MobileEditor", c.mobile }, { "DesktopEditorSize", c.size },
                                  { "MobileEditorSize", c.size } })
            if (auto* e = chunk->getChildByName (tag))
            {
                e->deleteAllChildElements();
                e->addTextElement (text);
            }
        // Restored while no editor is open, so the next one can take its size from the state
        // alone.
        host.restoreState (withPluginChunkXml (state, *chunk));
        editor.reset (host.plugin().createEditorIfNeeded());
        report.expect (editor != nullptr && editor->getWidth() == c.width && editor->getHeight() == c.height,
                       "stored layout " + juce::String (c.mobile) + " size " + c.size + " opened at "
                           + (editor != nullptr ? juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight())
                                                : juce::String ("nothing")));
        editor.reset();
    }
    report.done ("the plug-in opens its editor at 1460 x 800, then at the stored layout and size", before);
}

// A DAW sizes the editor's window through the view: it must say it can be
// resized, keep its proportions, stop at its smallest size and keep the size.
void checkEditorResize (const juce::File& bundle, CheckReport& report)
{
    const int before = report.failures;
    // The list holds one text per deviation; an empty list passes.
    for (const auto& failure : checkHostedEditorResize (bundle))
        report.expect (false, failure);
    report.done ("the host resizes the editor view within its proportions and smallest size", before);
}
} // namespace

bool runHostChecks (const juce::File& bundle)
{
    CheckReport report;
    PluginHost host;
    juce::String error;
    // Without a plug-in no check can run, so this is the one failure that ends the run early.
    if (! host.load (bundle, error))
    {
        std::cout << "FAIL loading " << bundle.getFullPathName() << ": " << error << "\n";
        return false;
    }
    // First, because it needs the default editor size, which a restored state would replace.
    checkEditor (host, report);
    checkEditorResize (PluginHost::findBundle (bundle), report);
    checkLoadingThenSound (host, report);
    checkParameters (host, report);
    checkProgramChangeFiltered (host, report);
    // Leaves its four changed values in the host, so the state saved by the next check carries an
    // edited sound.
    checkStateRoundTrip (host, bundle, report);
    checkStateSoundAndOptions (host, bundle, report);
    std::cout << (report.failures == 0 ? "all host checks passed\n" : "host checks failed\n");
    return report.failures == 0;
}
