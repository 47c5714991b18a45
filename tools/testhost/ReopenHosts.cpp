/*
 * Plays a host through rounds of program and value loads on one plug-in instance, its editor open
 * after the first check, and after each load saves, reopens the session in another instance and
 * compares the two. runReopenHostChecks copies the bundle, has ReopenRun prepare, then runs a
 * round per host and prints the summary. Within a round the steps build on each other: a load is
 * awaited in the plug-in's state or left to settle, then checkAfter measures the host's copy, the
 * reopened copy, the state and the render. Waiting goes through runUntil, which turns the run loop
 * and ticks both live hosts. The tallies gather over the whole run, and a check that was never
 * reached fails the summary too.
 */
#include "tools/testhost/ReopenHosts.h"

#include "tools/testhost/ArdourLikeHost.h"
#include "tools/testhost/EmbeddedEditor.h"
#include "tools/testhost/HostFrame.h"
#include "tools/testhost/HostedScreen.h"
#include "tools/testhost/HostedStateChunk.h"
#include "tools/testhost/QtractorLikeHost.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

using namespace Steinberg;

namespace
{
// Where the browser's tables start on the card, and their rows' height.
constexpr int browserTableTop = 96, browserRowHeight = 40;
// Against a hang only: every wait ends at the event it waits for.
constexpr int copyBoundMs = 10000, stateBoundMs = 10000;

// The value of a kind is also its index in kindNames, part of its key in the tallies and a term of
// the turn in checkAfter, so reordering kinds changes which module copy their sessions reopen in.
enum class Kind
{
    construction,
    loadingEnd,
    programParameter,
    presetList,
    editorProgramPick,
    valueClicked,
    compareClosed,
    compareSaved,
    folderProgram,
    stateInPlace,
    presetAfterState
};

// In the order of Kind, entry for entry: fail and summary look the name up by the kind's number.
const char* const kindNames[] { "construction",   "loading-end",   "program-parameter", "preset-list",    "editor-program",
                                "value-clicked",  "compare-closed", "compare-saved",     "folder-program", "state-in-place",
                                "preset-after-state" };
// Counted from the names, so a kind added without a name would be left out of the summary.
constexpr int numKinds = (int) std::size (kindNames);

// Programs of the bank that the Sounds folder holds under names of their
// own; each round double-clicks another row of the Folder tab.
const std::pair<int, const char*> folderPrograms[] { { 17, "Folder Sound A" }, { 29, "Folder Sound B" }, { 9, "Folder Sound C" } };
// Index of the bank program picked last in even rounds, and again after the session load.
constexpr int filterSweep = 21;

// Every text of a state document by its path, "/CurrentProgram/ZALProgram/Name".
void collectTexts (const juce::XmlElement& element, const juce::String& path, std::map<juce::String, juce::String>& texts)
{
    // Counts the siblings of each tag, so that repeated tags get paths of their own: the first is
    // "/A", the second "/A#1", the third "/A#2".
    std::map<juce::String, int> seen;
    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            // Appended, since an element's text may come in several text nodes under the same
            // path.
            texts[path] += child->getText();
            continue;
        }
        const auto tag = child->getTagName();
        const auto n = seen[tag]++;
        collectTexts (*child, path + "/" + tag + (n > 0 ? "#" + juce::String (n) : juce::String()), texts);
    }
}

// An unreadable state gives an empty map, which the lookups below report as "?", -1 or an empty
// name.
std::map<juce::String, juce::String> textsOf (const juce::MemoryBlock& state)
{
    std::map<juce::String, juce::String> texts;
    if (auto xml = readComponentChunkXml (state))
        collectTexts (*xml, {}, texts);
    return texts;
}

juce::String programOf (const std::map<juce::String, juce::String>& texts)
{
    const auto text = [&texts] (const char* path) {
        const auto it = texts.find (path);
        return it != texts.end() ? it->second : juce::String ("?");
    };
    return "program " + text ("/ProgramIndex") + " \"" + text ("/CurrentProgram/ZALProgram/Name") + "\"";
}

// The -1 for a state without an index equals no awaited program, as those start at 1.
int programIndexInState (const juce::MemoryBlock& state)
{
    const auto texts = textsOf (state);
    const auto it = texts.find ("/ProgramIndex");
    return it != texts.end() ? it->second.getIntValue() : -1;
}

juce::String programNameInState (const juce::MemoryBlock& state)
{
    const auto texts = textsOf (state);
    const auto it = texts.find ("/CurrentProgram/ZALProgram/Name");
    return it != texts.end() ? it->second : juce::String();
}

// One per host and kind. Apart from `rounds` the integers count failures, and a single check can
// raise several of them.
struct Tally
{
    // `load`: the load itself never showed in the plug-in's state.
    int rounds = 0, load = 0, savedCopy = 0, reopenedCopy = 0, state = 0, render = 0;
    // In milliseconds; summary divides the sums by `rounds` for the average.
    double waitSum = 0, waitMax = 0, reopenWaitSum = 0, reopenWaitMax = 0;
};

// Holds at most two model hosts at a time besides the keepers: `original`, which lives for a
// round, and `reopened`, which lives for one checkAfter.
class ReopenRun
{
public:
    ReopenRun (const juce::File& b, const juce::File& reopening) : bundle (b), reopeningBundle (reopening) {}
    ~ReopenRun() { closeEditor(); }

    // Must succeed before the first round: the rounds take program names from keeperHere, default
    // texts from keeperThere and the folder's files from here.
    bool prepare (juce::String& error)
    {
        if (! screen.isOpen())
        {
            error = "no X display";
            return false;
        }
        // An instance in each copy of the module keeps it loaded, its wave
        // tables ready, for the whole run.
        for (auto* keeper : { &keeperHere, &keeperThere })
        {
            if (! keeper->open (keeper == &keeperHere ? bundle : reopeningBundle, error))
                return false;
            keeper->activate();
            keeper->render();
        }
        // Read before anything is loaded into this instance; stateDifference uses it to tell
        // values that fell back to the default from other differences.
        defaultTexts = textsOf (keeperThere.state());

        const auto sounds = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ZAL/Sounds");
        sounds.createDirectory();
        // Each file holds the state of a bank program under its new name, so the folder step can
        // recognise the load by name alone.
        for (auto [index, name] : folderPrograms)
            if (! sounds.getChildFile (juce::String (name) + ".zalprog").replaceWithText (programDocumentOf (stateOfProgram (index), name)))
            {
                error = "cannot write the Sounds folder's programs";
                return false;
            }
        return true;
    }

    // The steps share one instance, so each starts from the sound the one before left. When the
    // plug-in or its editor does not open, the round ends early and the later kinds miss a round,
    // which summary counts as not passed.
    void runRound (const juce::String& hostName, int round)
    {
        host = hostName;
        this->round = round;
        failuresThisRound = 0;
        // Gives 1 to 30. As 11 and 30 share no factor, k from 0 to 6 gives seven different
        // programs in a round: round 0 has 1, 12, 23, 4, 15, 26 and 7.
        const auto program = [round] (int k) { return 1 + (round * 7 + k * 11) % 30; };

        original = makeHost();
        juce::String error;
        if (! original->open (bundle, error))
        {
            fail (Kind::construction, "opening the plug-in: " + error);
            return;
        }
        original->activate();
        original->startAudio();
        // Checked before an editor exists; the later kinds have it open.
        checkAfter (Kind::construction);

        if (! openEditor (error))
        {
            fail (Kind::loadingEnd, "opening the editor: " + error);
            original.reset();
            return;
        }
        settle();
        checkAfter (Kind::loadingEnd);

        original->pickProgram (program (1));
        // The wait goes by the plug-in's own state, so the check that follows measures the host's
        // copy and not a load still under way.
        awaitProgram (Kind::programParameter, program (1));
        checkAfter (Kind::programParameter);

        // Three picks from the host's preset list.
        const int picks[] { program (2), program (3), round % 2 == 0 ? filterSweep : program (4) };
        pickPresets (picks);
        awaitProgram (Kind::presetList, picks[2]);
        checkAfter (Kind::presetList);

        // The card's next-program button (on a busy machine its press may
        // last long enough to repeat).
        const auto picked = programIndexInState (original->state());
        click (668, 44);
        // A higher index is enough, so a repeated press passes as well: after 21, both 22 and 23
        // end the wait.
        awaitState (Kind::editorProgramPick, "a program after " + juce::String (picked),
                    [picked] (const juce::MemoryBlock& s) { return programIndexInState (s) > picked; });
        checkAfter (Kind::editorProgramPick);

        // OSC 1's SYNC switch.
        const auto before = original->state();
        click (312, 124);
        // Compares the parsed texts rather than the bytes, so one changed value ends the wait.
        awaitState (Kind::valueClicked, "a changed sound", [&before] (const juce::MemoryBlock& s) { return textsOf (s) != textsOf (before); });
        checkAfter (Kind::valueClicked);

        // The browser: a program previewed, the browser closed, the sound from before back.
        openBrowser();
        click (300, row (1 + round % 12));
        settle();
        click (24, 24);
        settle();
        checkAfter (Kind::compareClosed);

        // The host saves while a program is previewed; the player then closes the browser.
        openBrowser();
        // Never the row previewed just before: round 0 clicks rows 1 and 7, round 7 rows 8 and 2.
        click (300, row (2 + (round + 5) % 12));
        settle();
        if (round == 0)
            savePng (picture(), "reopen-hosts-preview-" + host);
        // The closing click is handed over instead of made here, because it has to come after the
        // save and the reopening but before the comparisons.
        checkAfter (Kind::compareSaved, [this] {
            click (24, 24);
            settle();
        });

        // The Folder tab: a program file of the player's, double-clicked.
        openBrowser();
        // Half a row height above the table, at y 76, where the tabs are.
        click (editorCardWidth / 2, browserTableTop - browserRowHeight / 2);
        settle();
        // The same heights as row (0) to row (2): 156, 196 and 236 in turn.
        click (300, browserTableTop + browserRowHeight + (round % (int) std::size (folderPrograms)) * browserRowHeight + browserRowHeight / 2, true);
        // Accepts whichever of the three names loads, so the wait does not depend on the order in
        // which the tab lists the files.
        awaitState (Kind::folderProgram, "a program of the Sounds folder", [] (const juce::MemoryBlock& s) {
            const auto name = programNameInState (s);
            return std::any_of (std::begin (folderPrograms), std::end (folderPrograms), [&name] (auto& p) { return name == p.second; });
        });
        checkAfter (Kind::folderProgram);

        // A session of another program, saved earlier with a right copy, loaded
        // in place.
        const auto earlier = sessionOf (program (0));
        // Loaded into the running instance with its editor open, unlike the sessions checkAfter
        // reopens in new ones.
        original->loadSession (earlier);
        awaitProgram (Kind::stateInPlace, program (0));
        checkAfter (Kind::stateInPlace);

        // The player picks from the host's list in the session just loaded.
        const int picksAfterState[] { program (5), program (0) == filterSweep ? program (6) : filterSweep };
        // The last pick has to differ from the program just loaded, or the wait below could end on
        // the old state. In round 20 program (0) is already 21, so program (6), which is 27, takes
        // its place.
        pickPresets (picksAfterState);
        awaitProgram (Kind::presetAfterState, picksAfterState[1]);
        checkAfter (Kind::presetAfterState);

        // The editor belongs to the original's controller and so is closed before the instance
        // goes.
        closeEditor();
        original.reset();
        std::cout << host << " round " << round + 1 << ": " << failuresThisRound << " failures\n" << std::flush;
    }

    // Prints the table; true when nothing failed.
    bool summary (int rounds, const juce::StringArray& hosts)
    {
        bool passed = true;
        for (auto& h : hosts)
            for (int k = 0; k < numKinds; ++k)
            {
                // A pair that was never checked gets an empty tally here, and its 0 rounds then
                // fail the comparison below.
                const auto& t = tallies[{ h, k }];
                const auto failed = t.load + t.savedCopy + t.reopenedCopy + t.state + t.render;
                // A round given up early raises none of these counters, so the number of rounds is
                // what shows it: 9 of 10 fails even with no failure counted.
                passed = passed && failed == 0 && t.rounds == rounds;
                std::cout << "SUMMARY host=" << h << " kind=" << kindNames[k] << " rounds=" << t.rounds
                          << " load=" << t.load << " saved-copy=" << t.savedCopy << " reopened-copy=" << t.reopenedCopy << " state=" << t.state
                          << " render=" << t.render << " copy-wait-ms=" << juce::roundToInt (t.waitSum / juce::jmax (1, t.rounds))
                          << "/" << juce::roundToInt (t.waitMax)
                          << " reopened-wait-ms=" << juce::roundToInt (t.reopenWaitSum / juce::jmax (1, t.rounds)) << "/"
                          << juce::roundToInt (t.reopenWaitMax) << "\n";
            }
        return passed;
    }

private:
    // Any name other than "ardour" gives the Qtractor model.
    std::unique_ptr<ModelHost> makeHost()
    {
        if (host == "ardour")
            return std::make_unique<ArdourLikeHost>();
        return std::make_unique<QtractorLikeHost>();
    }

    // A bank program's state, as a scratch instance holds it once the host
    // set its program parameter.
    juce::MemoryBlock stateOfProgram (int index)
    {
        RawVst3Plugin scratch (u"ZAL3 model host, preparing");
        QuietHandler quiet;
        juce::String error;
        if (! scratch.open (reopeningBundle, quiet, error))
            return {};
        // The parameter is normalized, so the program's index is divided by the number of steps.
        scratch.controller->setParamNormalized (scratch.programParameter, (double) index / scratch.programSteps);
        auto stream = scratch.saveState();
        // Copied into a block of its own, which outlives the stream.
        return { stream->getData(), (size_t) stream->getSize() };
    }

    // Made in the second copy of the module without touching the original's sound. The original
    // must exist, as its `kept` is passed on for the values.
    SavedSession sessionOf (int index)
    {
        SavedSession session;
        session.state = stateOfProgram (index);
        session.values = valuesOfState (reopeningBundle, session.state, original->kept);
        return session;
    }

    // The host's GUI thread for some milliseconds: its run loop (the
    // plug-in's message thread while the editor is open) and its timers.
    void pump (int milliseconds)
    {
        // The condition never holds, so the whole time is spent.
        runUntil ([] { return false; }, milliseconds);
    }

    // Tests the condition before the first turn, so one that already holds returns at once without
    // turning the loop. False means the bound ran out.
    bool runUntil (const std::function<bool()>& condition, int boundMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            loop.turn (5);
            // Read afresh on each pass, as `reopened` is null outside checkAfter and `original` is
            // null between rounds.
            for (auto* h : { original.get(), reopened.get() })
                if (h != nullptr)
                    h->guiTick();
        }
        return true;
    }

    bool openEditor (juce::String& error)
    {
        if (! editor.open (*original->plugin.controller, loop, error))
            return false;
        // Only the Ardour model has this flag; for Qtractor the cast gives null. It is set once
        // the editor has really opened.
        if (auto* ardour = dynamic_cast<ArdourLikeHost*> (original.get()))
            ardour->windowOpen = true;
        return true;
    }

    // Also called by the destructor, when `original` may be null already; the cast then gives null
    // and the flag is skipped.
    void closeEditor()
    {
        editor.close();
        if (auto* ardour = dynamic_cast<ArdourLikeHost*> (original.get()))
            ardour->windowOpen = false;
    }

    // The editor's waits are given pump, so that the run loop and the hosts' timers keep going
    // during them.
    void settle() { editor.settle ([this] (int ms) { pump (ms); }); }
    juce::Image picture() { return editor.picture(); }
    void click (int x, int y, bool twice = false) { editor.click (x, y, [this] (int ms) { pump (ms); }, twice); }

    void openBrowser()
    {
        click (768, 44);
        settle();
    }

    // Picks a few milliseconds apart, the last one kept: from the host's
    // menu (its loop turns between them) or from a script (it does not).
    template <size_t n>
    void pickPresets (const int (&indices)[n])
    {
        for (auto index : indices)
        {
            // The bank's index goes by way of the program's name to the place in the host's own
            // list.
            original->pickProgram (original->programIndexOf (keeperHere.programName (index)));
            if (round % 2 == 0)
                pump (5);
            else
                juce::Thread::sleep (5);
        }
    }

    // The middle of a row, below one row height left out at the table's top: row 0 is at 96 + 40 +
    // 20 = 156, row 1 at 196.
    static int row (int index) { return browserTableTop + browserRowHeight + index * browserRowHeight + browserRowHeight / 2; }

    void awaitProgram (Kind kind, int index)
    {
        awaitState (kind, "program " + juce::String (index), [index] (const juce::MemoryBlock& s) { return programIndexInState (s) == index; });
    }

    // A timeout is counted as a load failure and the round goes on, so the following checkAfter
    // still compares whatever the plug-in holds.
    void awaitState (Kind kind, const juce::String& what, const std::function<bool (const juce::MemoryBlock&)>& shows)
    {
        if (! runUntil ([&] { return shows (original->state()); }, stateBoundMs))
        {
            ++tallies[{ host, (int) kind }].load;
            fail (kind, "the plug-in never showed " + what + " (it holds " + programOf (textsOf (original->state())) + ")");
        }
    }

    // The host's copy against the plug-in's values: "name host 0.25 plug-in 0.5".
    juce::StringArray differences (ModelHost& h, const ParameterValues& copy, const ParameterValues& truth)
    {
        juce::StringArray wrong;
        // Goes through the plug-in's values only: an entry that just the host has is not reported.
        for (auto [id, value] : truth)
        {
            const auto it = copy.find (id);
            // A value missing from the host's copy counts as different and is printed as -1, which
            // lies outside the normalized range.
            if (it == copy.end() || std::abs (it->second - value) > 1.0e-6)
                wrong.add (h.plugin.names[id] + " host " + juce::String (it == copy.end() ? -1.0 : it->second, 4) + " plug-in "
                           + juce::String (value, 4));
        }
        return wrong;
    }

    // Waits until the host's copy is the plug-in's (what a fresh instance
    // holds for its state, read again when that state changes); the values
    // that still differ, and how long it took.
    juce::StringArray awaitCopy (ModelHost& h, double& waitedMs)
    {
        auto state = h.state();
        auto truth = valuesOfState (reopeningBundle, state, h.kept);
        juce::StringArray wrong;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto lastStateRead = start;
        runUntil (
            [&] {
                wrong = differences (h, h.copy(), truth);
                // While values differ, the state is read again about every 250 ms, because the
                // plug-in may still be changing and an old truth would then never be matched.
                if (! wrong.isEmpty() && juce::Time::getMillisecondCounterHiRes() - lastStateRead > 250)
                {
                    lastStateRead = juce::Time::getMillisecondCounterHiRes();
                    if (auto now = h.state(); now != state)
                    {
                        state = now;
                        truth = valuesOfState (reopeningBundle, state, h.kept);
                    }
                }
                return wrong.isEmpty();
            },
            copyBoundMs);
        waitedMs = juce::Time::getMillisecondCounterHiRes() - start;
        // Kept for the caller's failure message and as the "before" of the next check.
        lastTruth = truth;
        return wrong;
    }

    // The state texts that differ, and how many of them hold the default
    // program's text instead.
    juce::String stateDifference (const juce::MemoryBlock& saved, const juce::MemoryBlock& reopenedState)
    {
        const auto a = textsOf (saved), b = textsOf (reopenedState);
        juce::StringArray differing;
        int backAtDefault = 0;
        for (auto& [path, text] : a)
        {
            const auto it = b.find (path);
            const auto other = it != b.end() ? it->second : juce::String ("(none)");
            if (other == text)
                continue;
            differing.add (path.fromLastOccurrenceOf ("/", false, false) + " " + text + " / " + other);
            const auto d = defaultTexts.find (path);
            // With 0.5 saved and 0.3 reopened, a default of 0.3 counts here: the value was lost in
            // the reopening rather than changed to something new.
            backAtDefault += d != defaultTexts.end() && d->second == other ? 1 : 0;
        }
        // The first loop walks the saved texts only, so those that just the reopened state has are
        // found here.
        for (auto& [path, text] : b)
            if (a.count (path) == 0)
                differing.add (path + " only reopened");
        if (differing.isEmpty())
            return {};
        return juce::String (differing.size()) + " texts differ, " + juce::String (backAtDefault)
             + " at the default program's; saved " + programOf (a) + ", reopened " + programOf (b) + "; e.g. "
             + differing.joinIntoString (", ").substring (0, 300);
    }

    // The host saves, and reopens the session in a new instance: the
    // reopened copy, state and render checked (after `thenPlayer`, what the
    // player does once the host has saved).
    void checkAfter (Kind kind, const std::function<void()>& thenPlayer = {})
    {
        auto& tally = tallies[{ host, (int) kind }];
        // Counted on entry, so a check whose reopening fails still has its round.
        ++tally.rounds;
        // Copied first, as awaitCopy overwrites lastTruth.
        const auto truthBefore = lastTruth;
        double waited = 0;
        const auto wrong = awaitCopy (*original, waited);
        tally.waitSum += waited;
        tally.waitMax = juce::jmax (tally.waitMax, waited);
        if (! wrong.isEmpty())
        {
            ++tally.savedCopy;
            int previous = 0;
            const auto copy = original->copy();
            // Counts the values this load changed but the host still holds as before: 0.2 earlier,
            // 0.7 now and 0.2 in the host's copy. Many of them point to a host that missed the
            // load altogether.
            for (auto& [id, value] : lastTruth)
                if (auto it = truthBefore.find (id); it != truthBefore.end() && it->second != value && std::abs (copy.at (id) - it->second) < 1.0e-6)
                    ++previous;
            fail (kind, "the host's copy at the save: " + juce::String (wrong.size()) + " of " + juce::String ((int) lastTruth.size())
                            + " values differ (" + juce::String (previous) + " hold the sound before the load), e.g. "
                            + wrong.joinIntoString (", ").substring (0, 300));
        }
        // Saved even when the copy is still wrong after the wait, so the reopening shows what such
        // a session leads to.
        const auto saved = original->save();

        // In turn in the second copy of the module and in the editor's, and
        // (Ardour) with the stored values after and before the state.
        reopened = makeHost();
        // Four successive turns cover the combinations: 0 and 1 restore the state first, 2 and 3
        // the stored values, with the even ones in the second module copy. A kind meets all four
        // in four successive rounds.
        const auto turn = round + (int) kind;
        if (auto* ardour = dynamic_cast<ArdourLikeHost*> (reopened.get()))
            ardour->storedValuesFirst = (turn / 2) % 2 != 0;
        juce::String error;
        if (! reopened->reopen (turn % 2 == 0 ? reopeningBundle : bundle, saved, error))
        {
            fail (kind, "reopening: " + error);
            ++tally.state;
            reopened.reset();
            return;
        }
        if (thenPlayer != nullptr)
            thenPlayer();

        // Taken from the saved state, not from the original, which thenPlayer may have changed
        // since.
        const auto truth = valuesOfState (reopeningBundle, saved.state, reopened->kept);
        juce::StringArray reopenedWrong;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        runUntil (
            [&] {
                reopenedWrong = differences (*reopened, reopened->copy(), truth);
                // Matching values alone do not end the wait; the queued changes have to be played
                // as well, so the render below does not start ahead of them.
                return reopenedWrong.isEmpty() && reopened->queuedChangesPlayed (2);
            },
            copyBoundMs);
        const auto reopenWait = juce::Time::getMillisecondCounterHiRes() - start;
        tally.reopenWaitSum += reopenWait;
        tally.reopenWaitMax = juce::jmax (tally.reopenWaitMax, reopenWait);
        if (! reopenedWrong.isEmpty())
        {
            ++tally.reopenedCopy;
            fail (kind, "the host's copy after the reopen: " + juce::String (reopenedWrong.size()) + " values differ, e.g. "
                            + reopenedWrong.joinIntoString (", ").substring (0, 300));
        }

        auto difference = stateDifference (saved.state, reopened->state());
        const auto take = original->render(), reopenedTake = reopened->render();
        // Read a second time, since rendering may bring out a change that the first reading did
        // not show.
        if (difference.isEmpty())
            difference = stateDifference (saved.state, reopened->state());
        if (difference.isNotEmpty())
        {
            ++tally.state;
            fail (kind, "the reopened state: " + difference);
        }
        size_t first = 0;
        const float largest = largestDifference (take, reopenedTake, first);
        const float peak = peakOf (take);
        // Two silent takes would be equal and pass, so the original must reach a peak of 0.01.
        // Beyond that a single differing sample fails.
        if (peak < 0.01f || largest != 0.0f)
        {
            ++tally.render;
            fail (kind, peak < 0.01f ? juce::String ("the original renders silence")
                                     : "the reopened render differs by up to " + decibelsOfPeak (largest, peak) + " from sample "
                                           + juce::String ((int) first));
        }
        // Gone before the next step, so that runUntil ticks only the original again.
        reopened.reset();
    }

    // Prints and counts for the round's line only; the caller raises the tally. Rounds are printed
    // from 1, so round 0 here reads "round 1".
    void fail (Kind kind, const juce::String& what)
    {
        ++failuresThisRound;
        std::cout << "FAIL " << host << " round " << round + 1 << " " << kindNames[(int) kind] << ": " << what << "\n" << std::flush;
    }

    juce::File bundle, reopeningBundle;
    ArdourLikeHost keeperHere, keeperThere;
    std::map<juce::String, juce::String> defaultTexts;
    std::map<std::pair<juce::String, int>, Tally> tallies;
    juce::String host;
    int round = 0, failuresThisRound = 0;
    std::unique_ptr<ModelHost> original, reopened;
    // Not cleared between rounds: the first check of a round compares against the end of the round
    // before.
    ParameterValues lastTruth;

    HostFrame loop { [] (IPlugView* v, ViewRect* size) { return v->onSize (size); } };
    guitest::RealScreen screen;
    // Built from `screen`, which therefore has to stay declared above it.
    EmbeddedEditor editor { screen };
};
} // namespace

bool runReopenHostChecks (const juce::File& bundle, int rounds, const juce::StringArray& hosts, int firstRound)
{
    // A second copy of the module: a process of its own for JUCE, whose
    // message thread no editor ever takes over.
    const auto reopening = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getChildFile ("reopening-host")
                               .getChildFile (bundle.getFileName());
    // Removes the copy an earlier run left, so that both modules come from the same bundle.
    reopening.deleteRecursively();
    if (! reopening.getParentDirectory().createDirectory() || ! bundle.copyDirectoryTo (reopening))
    {
        std::cout << "FAIL copying the bundle to " << reopening.getFullPathName() << "\n";
        return false;
    }

    ReopenRun run (bundle, reopening);
    juce::String error;
    if (! run.prepare (error))
    {
        std::cout << "FAIL preparing: " << error << "\n";
        return false;
    }
    // The round's number selects programs, rows and turns, so firstRound 10 with 5 rounds repeats
    // exactly the choices of rounds 10 to 14.
    for (int r = firstRound; r < firstRound + rounds; ++r)
        for (auto& host : hosts)
            run.runRound (host, r);
    return run.summary (rounds, hosts);
}
