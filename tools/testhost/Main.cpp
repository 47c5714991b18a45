/*
 * Runs one named check or report on a plug-in bundle and turns its outcome into an exit code: 0
 * for success, 1 for failure, 2 for a command line it can't use. Control goes one way through
 * main(): options are read, a private X server is started for the commands that need one, JUCE is
 * started, the bundle is found, and the command picks the function that gets it. The checks
 * themselves come from the included headers, and only the parameter listing is done here.
 */
#include "tools/testhost/AutomationTakes.h"
#include "tools/testhost/BlockSizeTakes.h"
#include "tools/testhost/EditorTeardown.h"
#include "tools/testhost/FirstBlocks.h"
#include "tools/testhost/HostCallbacks.h"
#include "tools/testhost/HostedEditorRedraw.h"
#include "tools/testhost/HostedViewSize.h"
#include "tools/testhost/HostChecks.h"
#include "tools/testhost/PluginHost.h"
#include "tools/testhost/PrivateXServer.h"
#include "tools/testhost/RangeTakes.h"
#include "tools/testhost/RawVst3Host.h"
#include "tools/testhost/ReopenHosts.h"
#include "tools/testhost/TransportTakes.h"
#include "tools/testhost/ValueKeepingHost.h"

#include <iostream>
#include <memory>

namespace
{
// The text goes to stderr, so it never mixes with results read from stdout. main() returns the 2
// unchanged, which lets a script tell a wrong command line from a failed check, which gives 1.
int usage()
{
    std::cerr << "usage: zal_testhost --check <ZAL3.vst3>   run the scripted checks\n"
                 "       zal_testhost --list <ZAL3.vst3>    print the plug-in's parameters\n"
                 "       zal_testhost --editor-teardown <ZAL3.vst3>\n"
                 "                                          open and close the editor 50 times on a\n"
                 "                                          private X server, as a GTK host does\n"
                 "       zal_testhost --host-view <ZAL3.vst3>  what a plain VST3 host is told of the values\n"
                 "       zal_testhost --host-callbacks <ZAL3.vst3>\n"
                 "                                          no call back into the host from inside its own\n"
                 "                                          calls, with an editor on the host's run loop\n"
                 "       zal_testhost --hosted-redraw <ZAL3.vst3>\n"
                 "                                          the editor's picture after it grows and shrinks, in a\n"
                 "                                          window of a private X server with a window manager\n"
                 "       zal_testhost --view-size <ZAL3.vst3>\n"
                 "                                          the player's View Size picks reach the host's window;\n"
                 "                                          a size the host keeps is not stored as the pick\n"
                 "       zal_testhost --automation-takes <ZAL3.vst3>\n"
                 "                                          effect automation: export and playback identical\n"
                 "       zal_testhost --transport-takes <ZAL3.vst3>\n"
                 "                                          the same song position and notes give the same take,\n"
                 "                                          whatever came before the transport started, and a\n"
                 "                                          loop's every pass with the controllers held\n"
                 "       zal_testhost --range-takes <ZAL3.vst3>\n"
                 "                                          a range that starts mid-song gives the same bits by\n"
                 "                                          every route into it\n"
                 "       zal_testhost --block-sizes <ZAL3.vst3>\n"
                 "       zal_testhost --block-sizes-dry <ZAL3.vst3>\n"
                 "                                          one song gives the same bits at any block size, and a\n"
                 "                                          transport start while a note sounds changes none;\n"
                 "                                          every effect on, or (-dry) every effect bypassed\n"
                 "       zal_testhost --kept-values <ZAL3.vst3>\n"
                 "                                          a host that keeps the values it hears and applies\n"
                 "                                          them after the state reopens every session whole\n"
                 "       zal_testhost --reopen-hosts <ZAL3.vst3> [--rounds N] [--first-round N] [--host ardour|qtractor]\n"
                 "                                          Ardour-like and Qtractor-like hosts save and reopen\n"
                 "                                          after every kind of load, N rounds (default 1): the\n"
                 "                                          host's copy, the state and the render come back\n"
                 "       zal_testhost --first-blocks <ZAL3.vst3>\n"
                 "                                          times of the first blocks after inserting and after\n"
                 "                                          a session load, as a DAW plays them\n";
    return 2;
}

// Loads the plug-in into a host that lives for this call only. Columns are split by tabs so that a
// script can cut them, with names limited to 64 characters. When loading fails, the function
// returns 1 before it writes anything to stdout.
int listParameters (const juce::File& bundle)
{
    PluginHost host;
    juce::String error;
    if (! host.load (bundle, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << host.plugin().getName() << "\n";
    for (auto* p : host.plugin().getParameters())
        std::cout << p->getParameterIndex() << "\t" << p->getName (64) << "\t" << p->getLabel() << "\t"
                  << p->getCurrentValueAsText() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const juce::String command (argv[1]);
    // Rounds count from 0 here but from 1 on the command line. The defaults run one round, the
    // first.
    int rounds = 1, firstRound = 0;
    juce::StringArray hosts { "ardour", "qtractor" };
    // Options are refused rather than skipped: `--check x.vst3 --rounds 2` returns 2, because the
    // three options belong to --reopen-hosts alone. This happens before the X server or JUCE
    // starts, so a typing mistake costs nothing.
    for (int i = 3; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        // The test of i + 1 against argc keeps ++i inside argv. getIntValue() gives 0 for text
        // without a number, so `--rounds abc` runs one round. `--first-round 3` becomes 2, and
        // `--first-round 0` stays at 0 instead of -1. --host cuts the list down to the one name,
        // so a second --host with the other name no longer matches and ends in the usage text.
        if (command == "--reopen-hosts" && option == "--rounds" && i + 1 < argc)
            rounds = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (command == "--reopen-hosts" && option == "--first-round" && i + 1 < argc)
            firstRound = juce::jmax (0, juce::String (argv[++i]).getIntValue() - 1);
        else if (command == "--reopen-hosts" && option == "--host" && i + 1 < argc && hosts.contains (argv[i + 1]))
            hosts = juce::StringArray { argv[++i] };
        else
            return usage();
    }

    // The X server comes first: JUCE connects to DISPLAY when it starts.
    std::unique_ptr<PrivateXServer> xServer;
    const bool windowManager = command == "--hosted-redraw" || command == "--view-size";
    if (command == "--editor-teardown" || command == "--host-callbacks" || command == "--kept-values"
        || command == "--reopen-hosts" || windowManager)
    {
        xServer = std::make_unique<PrivateXServer> (windowManager);
        // Without its server the run ends here, so no check opens windows on whatever display the
        // caller happens to have.
        if (! xServer->isRunning())
            return 1;
    }

    // Declared after xServer because locals are destroyed in reverse order: JUCE shuts down while
    // its display still exists. Swapping the two would take the server away under a live
    // connection.
    juce::ScopedJuceInitialiser_GUI juce;

    // getChildFile() keeps an absolute argv[2] as it is and resolves a relative one against the
    // working directory.
    const auto bundle = PluginHost::findBundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (command == "--check")
        return runHostChecks (bundle) ? 0 : 1;
    if (command == "--host-view")
        return runHostViewChecks (bundle) ? 0 : 1;
    if (command == "--automation-takes")
        return runAutomationTakeChecks (bundle) ? 0 : 1;
    if (command == "--transport-takes")
        return runTransportTakeChecks (bundle) ? 0 : 1;
    if (command == "--range-takes")
        return runRangeTakeChecks (bundle) ? 0 : 1;
    if (command == "--block-sizes" || command == "--block-sizes-dry")
    {
        const bool wet = command == "--block-sizes";
        // Each result is stored before the two are combined, so a failure in the first run doesn't
        // hide what the second would print. With every effect bypassed, wet is false, the
        // plain-host run is skipped and plainPassed counts as true.
        const bool passed = runBlockSizeTakeChecks (bundle, wet);
        const bool plainPassed = ! wet || runPlainHostBlockSizeChecks (bundle);
        return passed && plainPassed ? 0 : 1;
    }
    if (command == "--chunk-timing")
        return runChunkTimings (bundle) ? 0 : 1;
    if (command == "--first-blocks")
        return runFirstBlockTimings (bundle) ? 0 : 1;
    if (command == "--host-callbacks")
        return runHostCallbackChecks (bundle) ? 0 : 1;
    if (command == "--kept-values")
        return runValueKeepingHostChecks (bundle) ? 0 : 1;
    if (command == "--reopen-hosts")
        return runReopenHostChecks (bundle, rounds, hosts, firstRound) ? 0 : 1;
    if (command == "--list")
        return listParameters (bundle);
    // The 50 is also written in the usage text, so change both together.
    if (command == "--editor-teardown")
        return runEditorTeardownCheck (bundle, 50) ? 0 : 1;
    if (command == "--hosted-redraw")
        return runHostedEditorRedrawCheck (bundle) ? 0 : 1;
    if (command == "--view-size")
        return runHostedViewSizeChecks (bundle) ? 0 : 1;
    // An unknown command without options gets this far, with JUCE already running; returning lets
    // its initialiser clean up.
    return usage();
}
