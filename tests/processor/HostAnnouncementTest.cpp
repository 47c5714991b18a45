#include "ProcessorFixture.h"
#include "engine/ParameterTable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace zaltest;

namespace
{
// Stands where JUCE's VST3 edit controller and a host stand. The controller
// holds a value for each parameter (the declared default until it learns
// one). On JUCE's message thread it passes each value it hears to the host
// as an edit and keeps it; off it, as the processor's output, which this host
// never reads (as Qtractor does not); while the host's state call runs it
// drops what it hears. The host's copy is what it read from the controller
// (when it connected, and when asked to read again) and each edit's value.
struct FakeController : juce::AudioProcessorListener
{
    explicit FakeController (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            held[parameter->getParameterIndex()] = parameter->getDefaultValue();
        heldProgram = 0.0;
        hostCopy = held;
        hostProgram = heldProgram;
    }

    struct Edit
    {
        int index;
        bool inGesture;
    };

    juce::AudioProcessor& processor;
    std::recursive_mutex lock;
    std::map<int, double> held, hostCopy;
    double heldProgram = 0.0, hostProgram = 0.0;
    std::map<int, int> openGestures;
    std::vector<Edit> edits;
    std::vector<std::pair<int, float>> echoes;
    int readings = 0;
    std::atomic<bool> inSetState { false };
    // What the host answers when asked to read again, and what its other
    // threads do after it has read and before it answers.
    HostValueCopy::Reading answer = HostValueCopy::Reading::done;
    std::function<void()> whileReading;
    // Set once the host has let go of the controller (which it then
    // destroys): the processor's calls to it from then on.
    // A host that sends what it reads back to the processor with its next
    // blocks (as Ardour does, so that a program the controller switched
    // reaches the processor).
    bool sendsBackWhatItReads = false;
    std::atomic<bool> gone { false };
    std::atomic<int> callsAfterGone { 0 };
    void called()
    {
        if (gone.load())
            ++callsAfterGone;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (inSetState.load() || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        const std::lock_guard<std::recursive_mutex> hold (lock);
        held[index] = value;
        hostCopy[index] = value;
        edits.push_back ({ index, openGestures[index] > 0 });
        echoes.push_back ({ index, value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        ++openGestures[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        --openGestures[index];
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The wrapper's program parameter: an edit where it differs.
        if (! details.programChanged || inSetState.load() || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        const std::lock_guard<std::recursive_mutex> hold (lock);
        const double value = programValue();
        if (heldProgram != value)
        {
            heldProgram = hostProgram = value;
            edits.push_back ({ HostValueCopy::program, true });
        }
    }

    double programValue() { return (double) processor.getCurrentProgram() / (double) (processor.getNumPrograms() - 1); }

    // The parameters (and the program) whose value in the host's copy is not the plug-in's.
    juce::StringArray differences()
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        juce::StringArray wrong;
        for (auto* p : processor.getParameters())
            if ((float) hostCopy[p->getParameterIndex()] != p->getValue())
                wrong.add (p->getName (32) + " host " + juce::String (hostCopy[p->getParameterIndex()]) + " plug-in "
                           + juce::String (p->getValue()));
        if (std::abs (hostProgram - programValue()) > 1.0e-9)
            wrong.add ("program host " + juce::String (hostProgram) + " plug-in " + juce::String (programValue()));
        return wrong;
    }

    std::vector<Edit> takeEdits()
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        return std::exchange (edits, {});
    }

    // The host sends each edit's value to the processor with its next block,
    // as every VST3 host does; the wrapper passes on what differs.
    void sendEditsToProcessor()
    {
        std::vector<std::pair<int, float>> pending;
        {
            const std::lock_guard<std::recursive_mutex> hold (lock);
            pending = std::exchange (echoes, {});
        }
        for (auto [index, value] : pending)
            if (auto* parameter = processor.getParameters()[index]; parameter != nullptr && parameter->getValue() != value)
                parameter->setValueNotifyingHost (value);
    }
};

// The controller's values as the processor reaches them.
struct FakeControllerCopy : HostValueCopy
{
    explicit FakeControllerCopy (FakeController& c) : controller (c) {}
    double read (int index) override
    {
        controller.called();
        const std::lock_guard<std::recursive_mutex> hold (controller.lock);
        return index == program ? controller.heldProgram : controller.held[index];
    }
    void write (int index, double value) override
    {
        controller.called();
        const std::lock_guard<std::recursive_mutex> hold (controller.lock);
        (index == program ? controller.heldProgram : controller.held[index]) = value;
    }
    Reading askHostToReadAgain() override
    {
        controller.called();
        {
            const std::lock_guard<std::recursive_mutex> hold (controller.lock);
            if (controller.answer != Reading::done)
                return controller.answer;
            controller.hostCopy = controller.held;
            controller.hostProgram = controller.heldProgram;
            ++controller.readings;
            if (controller.sendsBackWhatItReads)
                for (auto [index, value] : controller.held)
                    controller.echoes.push_back ({ index, (float) value });
        }
        if (controller.whileReading != nullptr)
            controller.whileReading();
        return Reading::done;
    }
    FakeController& controller;
};

std::unique_ptr<HostValueCopy> copyForFakeController (juce::AudioProcessorListener& listener, juce::AudioProcessor&)
{
    if (auto* controller = dynamic_cast<FakeController*> (&listener))
        return std::make_unique<FakeControllerCopy> (*controller);
    return nullptr;
}

// A host connected to a processor for the length of a case.
struct Connection
{
    Connection (ZalAudioProcessor& p, bool plays = true) : processor (p), controller (p)
    {
        ZalAudioProcessor::setHostValueCopyFactory (&copyForFakeController);
        static_cast<juce::AudioProcessor&> (processor).addListener (&controller);
        // A host activates what it has connected, and plays.
        processor.prepareToPlay (testRate, testBlock);
        if (plays)
            render (processor, 1);
    }
    ~Connection() { static_cast<juce::AudioProcessor&> (processor).removeListener (&controller); }

    // Turns the message loop until the host's copy is the plug-in's (or a
    // generous bound against a hang): the differences then.
    juce::StringArray awaitCopy (int boundMs = 10000)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while ((processor.isHostAnnouncementPending() || ! controller.differences().isEmpty())
               && juce::Time::getMillisecondCounter() - start < (juce::uint32) boundMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return controller.differences();
    }

    ZalAudioProcessor& processor;
    FakeController controller;
};

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void onHostThread (std::function<void()> call)
{
    std::thread host (std::move (call));
    host.join();
}

// The value the sound stores for a host parameter: the engine's or its effect's.
float storedValue (ZalAudioProcessor& processor, int index)
{
    if (index < ZalAudioProcessor::numSynthParameters)
        return processor.getEngine().getParameter ((unsigned) index);
    int base = ZalAudioProcessor::numSynthParameters;
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
    {
        auto& effect = processor.getEffect (e);
        if (index - base < effect.getNumParameters())
            return effect.getParameter (index - base);
        base += effect.getNumParameters();
    }
    return std::numeric_limits<float>::quiet_NaN();
}

float plainOf (juce::AudioProcessorParameter* parameter, float normalised)
{
    const auto& range = static_cast<juce::RangedAudioParameter*> (parameter)->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

juce::MemoryBlock editedState (int program, const char* parameterId, float value)
{
    auto source = makeReadyProcessor();
    source->setCurrentProgram (program);
    source->getParameters()[ZalParameters::findIndex (parameterId)]->setValueNotifyingHost (value);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);
    return chunk;
}
} // namespace

// StaleHostCopy / PresetMarkedModified: every load reaches the host's copy,
// the way the host takes it. A load the host asked for (its program
// parameter, its state), and the construction's, is put quietly where the
// host reads it and the host is asked to read again: an edit would mark the
// preset the host just loaded modified, and the host would send the edit's
// value back to the processor after whatever it loads next. A load the
// player makes reaches the host as the player's edits, inside a gesture.
TEST (HostAnnouncement, EveryLoadReachesTheHostsCopyTheWayTheHostTakesIt)
{
    const auto chunk = editedState (11, "Filter1Frequency", 0.123f);
    const auto programFile = juce::File::createTempFile (".zalprog");
    {
        auto source = makeReadyProcessor();
        source->setCurrentProgram (17);
        ASSERT_TRUE (programFile.replaceWithText (source->createProgramStateXml()->toString()));
    }

    enum Kind { quietly, asEdits };
    const struct
    {
        const char* load;
        Kind told;
        std::function<void (ZalAudioProcessor&)> run;
    } cases[] {
        { "construction (the host connects)", quietly, [] (ZalAudioProcessor&) {} },
        { "the host's program pick", quietly, [] (ZalAudioProcessor& p) { p.setCurrentProgram (7); } },
        { "the host's program pick on its own thread", quietly,
          [] (ZalAudioProcessor& p) { onHostThread ([&p] { p.setCurrentProgram (7); }); } },
        { "the host's state on its own thread", quietly,
          [&chunk] (ZalAudioProcessor& p) { onHostThread ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }); } },
        { "the host's quick picks", quietly,
          [] (ZalAudioProcessor& p) {
              for (int program : { 3, 9, 7 })
                  onHostThread ([&p, program] { p.setCurrentProgram (program); });
          } },
        { "the player's program pick", asEdits, [] (ZalAudioProcessor& p) { p.chooseProgram (7); } },
        { "a program file", asEdits, [&programFile] (ZalAudioProcessor& p) { p.loadProgramFile (programFile); } },
        { "a MIDI program change", asEdits,
          [] (ZalAudioProcessor& p) {
              p.setMidiProgramChangeFilter (false);
              p.handleMidiMessage (0xC0, 7, 0, 0);
          } },
        { "Compare: a preview put back", asEdits,
          [] (ZalAudioProcessor& p) {
              p.chooseProgram (4);
              runMessageLoopFor (20);
              p.storeCompareSnapshot();
              p.previewProgram (20, false);
              p.restoreCompareSnapshot (true);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        auto processor = makeReadyProcessor();
        Connection host (*processor);
        if (c.told == asEdits)
        {
            // Connected and up to date before the player's load.
            ASSERT_TRUE (host.awaitCopy().isEmpty());
            host.controller.takeEdits();
        }

        c.run (*processor);
        const auto wrong = host.awaitCopy();
        EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
        const auto edits = host.controller.takeEdits();
        if (c.told == quietly)
        {
            EXPECT_TRUE (edits.empty()) << edits.size() << " values told as edits";
            EXPECT_GT (host.controller.readings, 0);
        }
        else
        {
            EXPECT_GT (edits.size(), 5u);
            for (const auto& edit : edits)
                EXPECT_TRUE (edit.inGesture) << "parameter " << edit.index << " was told outside a gesture";
        }
    }
    programFile.deleteFile();
}

// LostWhileInSetState / HostDidNotRead: a value counts as told only once the
// host's copy holds it. JUCE's controller drops every edit it hears while the
// host's state call runs on another thread, and a host may decline to read
// again; either way the value is told again until the host's copy holds it.
TEST (HostAnnouncement, AValueIsToldAgainUntilTheHostsCopyHoldsIt)
{
    {
        SCOPED_TRACE ("edits dropped during the host's state call");
        auto processor = makeReadyProcessor();
        Connection host (*processor);
        ASSERT_TRUE (host.awaitCopy().isEmpty());
        host.controller.inSetState = true;
        processor->chooseProgram (7);
        runMessageLoopFor (100);
        EXPECT_FALSE (host.controller.differences().isEmpty());
        host.controller.inSetState = false;
        const auto wrong = host.awaitCopy();
        EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
    }
    {
        SCOPED_TRACE ("the host declines to read again");
        auto processor = makeReadyProcessor();
        Connection host (*processor);
        host.controller.answer = HostValueCopy::Reading::notNow;
        onHostThread ([&] { processor->setCurrentProgram (9); });
        runMessageLoopFor (100);
        EXPECT_FALSE (host.controller.differences().isEmpty());
        EXPECT_TRUE (processor->isHostAnnouncementPending());
        host.controller.answer = HostValueCopy::Reading::done;
        const auto wrong = host.awaitCopy();
        EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
    }
}

// HalfReadLoad: the host reads while another of its threads loads. A reading
// that began before a load ended may hold part of the older sound; only one
// that began after the last load counts, however the threads fall.
TEST (HostAnnouncement, AReadingThatALoadOvertookIsAskedForAgain)
{
    auto processor = makeReadyProcessor();
    Connection host (*processor);
    ASSERT_TRUE (host.awaitCopy().isEmpty());
    int readingsWithALoad = 0;
    host.controller.whileReading = [&] {
        // The host has read the older program's values; its other thread loads.
        if (readingsWithALoad++ == 0)
            onHostThread ([&] { processor->setCurrentProgram (13); });
    };
    onHostThread ([&] { processor->setCurrentProgram (5); });
    const auto wrong = host.awaitCopy();
    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
    EXPECT_EQ (processor->getCurrentProgram(), 13);
    EXPECT_GE (readingsWithALoad, 2);
}

// ControllerGoneMidCall: a host lets go of its controller on a thread of its
// own (a host without a run loop, where JUCE's message thread is the
// wrapper's own) while the message loop asks the host to read again. The
// host's letting go waits for that call to end, and the controller, which
// the host then destroys, is not reached again.
TEST (HostAnnouncement, AControllerLetGoDuringACallIsNotReachedAfter)
{
    auto processor = makeReadyProcessor();
    Connection host (*processor);
    ASSERT_TRUE (host.awaitCopy().isEmpty());
    std::thread letGo;
    std::atomic<bool> letGoDuringTheCall { false };
    host.controller.whileReading = [&] {
        if (letGo.joinable())
            return;
        letGo = std::thread ([&] {
            static_cast<juce::AudioProcessor&> (*processor).removeListener (&host.controller);
            host.controller.gone = true;
        });
        const auto start = juce::Time::getMillisecondCounter();
        while (! host.controller.gone.load() && juce::Time::getMillisecondCounter() - start < 300)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        letGoDuringTheCall = host.controller.gone.load();
    };
    onHostThread ([&] { processor->setCurrentProgram (9); });
    const auto start = juce::Time::getMillisecondCounter();
    while ((! letGo.joinable() || ! host.controller.gone.load()) && juce::Time::getMillisecondCounter() - start < 10000)
        runMessageLoopFor (5);
    runMessageLoopFor (100);
    ASSERT_TRUE (letGo.joinable());
    letGo.join();
    EXPECT_FALSE (letGoDuringTheCall.load());
    EXPECT_EQ (host.controller.callsAfterGone.load(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 9);
}

// ReopenMixture: at a reopen nothing earlier reaches the sound after the
// host's state. The construction's program is never told as edits (which a
// host sends back to the processor with its next blocks, after the state),
// and the host's own reading of the construction's values, before the state,
// carries nothing to the processor: the restored sound, the edited value
// with it, is what plays and what the host ends up holding.
TEST (HostAnnouncement, TheConstructionsProgramNeverReachesTheSoundAfterTheState)
{
    const int index = ZalParameters::findIndex ("Filter1Frequency");
    const auto chunk = editedState (5, "Filter1Frequency", 0.9f);
    auto processor = makeProcessor();
    ASSERT_TRUE (waitUntilLoaded (*processor));
    Connection host (*processor);
    processor->prepareToPlay (testRate, testBlock);
    runMessageLoopFor (50); // the construction's values reach the host's copy
    onHostThread ([&] {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        for (int block = 0; block < 4; ++block)
        {
            host.controller.sendEditsToProcessor();
            render (*processor, 1);
        }
    });
    EXPECT_TRUE (host.controller.takeEdits().empty());
    EXPECT_TRUE (host.awaitCopy().isEmpty());
    auto* parameter = processor->getParameters()[index];
    EXPECT_EQ (parameter->getValue(), 0.9f);
    EXPECT_EQ (storedValue (*processor, index), plainOf (parameter, 0.9f));
}

// ConstructionReadBeforeState: a host that reopens a project connects,
// activates and gives its state before it plays. Asked to read the
// construction's values before the state, a host that sends back what it
// reads (Ardour) sent them to the processor after the state, a mixture of
// the two programs. The connection's values wait for the host to play,
// and a load before then supersedes them.
TEST (HostAnnouncement, TheConnectionsValuesWaitForTheHostToPlay)
{
    const auto chunk = editedState (2, "Filter1Frequency", 0.61f);
    auto reference = makeReadyProcessor();
    reference->setStateInformation (chunk.getData(), (int) chunk.getSize());
    int count = ZalAudioProcessor::numSynthParameters;
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
        count += reference->getEffect (e).getNumParameters();

    auto processor = makeReadyProcessor();
    Connection host (*processor, false);
    host.controller.sendsBackWhatItReads = true;
    runMessageLoopFor (100);
    EXPECT_EQ (host.controller.readings, 0);
    onHostThread ([&] { processor->setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    // The host plays, sending with each block what it has for the processor.
    for (int turn = 0; turn < 20; ++turn)
    {
        host.controller.sendEditsToProcessor();
        render (*processor, 1);
        runMessageLoopFor (10);
    }
    EXPECT_TRUE (host.awaitCopy().isEmpty());
    EXPECT_GE (host.controller.readings, 1);
    int differ = 0;
    for (int i = 0; i < count; ++i)
        if (storedValue (*processor, i) != storedValue (*reference, i))
            ++differ;
    EXPECT_EQ (differ, 0);

    // A host that connects and plays with no state has the construction's values.
    auto fresh = makeReadyProcessor();
    Connection playing (*fresh);
    EXPECT_TRUE (playing.awaitCopy().isEmpty());
}

// PendingBeforeState: a host that gives its stored values ahead of the state
// (Ardour may, at a reopen) leaves the state's sound exact. Passed on after
// the state, each of those values came back from its normalised form, a
// rounding away from the state's own (-119.5 dB in a render).
TEST (HostAnnouncement, ValuesSentAheadOfTheStateLeaveItsSoundExact)
{
    const auto chunk = editedState (27, "Filter1Frequency", 0.37f);
    auto reference = makeReadyProcessor();
    // The host parameters: the engine's and the effects' (the wrapper's own come after).
    int count = ZalAudioProcessor::numSynthParameters;
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
        count += reference->getEffect (e).getNumParameters();
    reference->setStateInformation (chunk.getData(), (int) chunk.getSize());
    render (*reference, 2);

    // Where the state's value and the one its normalised form gives differ.
    int rounded = 0;
    for (int i = 0; i < count; ++i)
        if (plainOf (reference->getParameters()[i], reference->getParameters()[i]->getValue()) != storedValue (*reference, i))
            ++rounded;
    ASSERT_GT (rounded, 0);

    auto processor = makeReadyProcessor();
    processor->setCurrentProgram (3);
    render (*processor, 2);
    onHostThread ([&] {
        // The host's stored values, as the wrapper passes on what differs,
        // then the state, then the next blocks.
        for (int i = 0; i < count; ++i)
            if (auto* parameter = processor->getParameters()[i]; parameter->getValue() != reference->getParameters()[i]->getValue())
            {
                parameter->setValue (reference->getParameters()[i]->getValue());
                parameter->sendValueChangedMessageToListeners (reference->getParameters()[i]->getValue());
            }
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        render (*processor, 2);
    });
    runMessageLoopFor (100);
    render (*processor, 2);
    int differ = 0;
    for (int i = 0; i < count; ++i)
        if (storedValue (*processor, i) != storedValue (*reference, i))
            ++differ;
    EXPECT_EQ (differ, 0) << "of " << rounded << " values whose normalised form rounds";
}

// DroppedAutomation: whatever was loaded and told before, every value the
// host sends plays, in the parameter and in what the sound stores: a return
// to a value the host was told, a value equal to the picked program's, on
// the host's thread with no message loop in between.
TEST (HostAnnouncement, EveryValueTheHostSendsPlays)
{
    const char* const ids[] { "Fx2,0", "36", "Fx4,4" }; // on/off, choice, continuous
    for (const auto* id : ids)
    {
        SCOPED_TRACE (id);
        auto processor = makeReadyProcessor();
        juce::AudioProcessorParameter* parameter = nullptr;
        for (auto* p : processor->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
                parameter = p;
        ASSERT_NE (parameter, nullptr);
        const int index = parameter->getParameterIndex();
        Connection host (*processor);
        processor->chooseProgram (3);
        ASSERT_TRUE (host.awaitCopy().isEmpty());
        const float picked = parameter->getValue();
        const int steps = parameter->getNumSteps();
        const float step = steps > 1 && steps < 1000 ? 1.0f / (float) (steps - 1) : 0.25f;
        const float other = picked + step <= 1.0f ? picked + step : picked - step;

        onHostThread ([&] { processor->setCurrentProgram (3); });
        std::thread audio ([&] {
            for (float sent : { other, picked, other, picked })
            {
                parameter->setValueNotifyingHost (sent);
                render (*processor, 1);
                EXPECT_EQ (parameter->getValue(), sent);
                EXPECT_EQ (storedValue (*processor, index), plainOf (parameter, sent));
            }
        });
        audio.join();
    }
}

// Without a host (the standalone program, a processor's own tests) nothing
// waits for one, and the player's loads still reach the parameters' own
// listeners (the views) as values.
TEST (HostAnnouncement, WithoutAHostNothingWaits)
{
    auto processor = makeReadyProcessor (true);
    struct Views : juce::AudioProcessorParameter::Listener
    {
        std::atomic<int> heard { 0 };
        void parameterValueChanged (int, float) override { ++heard; }
        void parameterGestureChanged (int, bool) override {}
    } views;
    for (auto* p : processor->getParameters())
        p->addListener (&views);
    processor->chooseProgram (7);
    runMessageLoopFor (50);
    EXPECT_FALSE (processor->isHostAnnouncementPending());
    EXPECT_GT (views.heard.load(), 5);
    onHostThread ([&] { processor->setCurrentProgram (9); });
    runMessageLoopFor (50);
    EXPECT_FALSE (processor->isHostAnnouncementPending());
    for (auto* p : processor->getParameters())
        p->removeListener (&views);
}
