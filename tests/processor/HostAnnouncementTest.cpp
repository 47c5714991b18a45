#include "ProcessorFixture.h"
#include "engine/ParameterTable.h"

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
// Stands where JUCE's VST3 controller stands: a listener of the processor
// that keeps the host's copy of every value. On JUCE's message thread the
// controller passes a value on as an edit; off it, as the processor's output
// with the next block. Both reach the host's copy; which one, and whether
// inside a gesture, is kept for each value.
struct HostCopy : juce::AudioProcessorListener
{
    struct Told
    {
        bool onMessageThread = false;
        bool inGesture = false;
    };

    std::mutex lock;
    std::map<int, float> values;
    std::map<int, Told> told;
    std::map<int, int> openGestures;
    int programAnnouncements = 0;
    // The order of the first program announcement and the first value told
    // off the message thread (0: none yet).
    int heard = 0, firstProgramAnnouncement = 0, firstValueOffMessageThread = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        values[index] = value;
        told[index] = { juce::MessageManager::getInstance()->isThisTheMessageThread(), openGestures[index] > 0 };
        if (! told[index].onMessageThread && firstValueOffMessageThread == 0)
            firstValueOffMessageThread = ++heard;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++openGestures[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        --openGestures[index];
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged && juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            const std::lock_guard<std::mutex> hold (lock);
            ++programAnnouncements;
            if (firstProgramAnnouncement == 0)
                firstProgramAnnouncement = ++heard;
        }
    }

    // The parameters whose copy differs from the processor's value.
    juce::StringArray differences (juce::AudioProcessor& processor)
    {
        const std::lock_guard<std::mutex> hold (lock);
        juce::StringArray wrong;
        for (auto* p : processor.getParameters())
        {
            auto it = values.find (p->getParameterIndex());
            if (it == values.end() || std::abs (it->second - p->getValue()) > 1.0e-6f)
                wrong.add (p->getName (32) + (it == values.end() ? " never told" : " told " + juce::String (it->second)));
        }
        return wrong;
    }
};

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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

void onHostThread (std::function<void()> call)
{
    std::thread host (std::move (call));
    host.join();
}
} // namespace

// StaleHostCopy: a program loaded where the controller cannot take it
// (before the host connected, or on the host's own thread while JUCE's
// message thread is the plug-in's private one) must still reach the host's
// copy, or the host shows and saves the defaults or the previous program.
TEST (HostAnnouncement, TheHostsCopyFollowsEveryKindOfProgramLoad)
{
    auto source = makeReadyProcessor();
    source->setCurrentProgram (11);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);

    struct Case
    {
        const char* load;
        std::function<void (ZalAudioProcessor&)> run;
    };
    const Case cases[] {
        { "activation after creation", [] (ZalAudioProcessor& p) { p.prepareToPlay (testRate, testBlock); } },
        { "program change on the host's thread",
          [] (ZalAudioProcessor& p) { onHostThread ([&p] { p.setCurrentProgram (5); }); } },
        { "state restore on the host's thread",
          [&chunk] (ZalAudioProcessor& p) {
              onHostThread ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
          } },
        { "bank reload on the host's thread",
          [] (ZalAudioProcessor& p) {
              onHostThread ([&p] {
                  p.loadProgramBank (true);
                  p.setCurrentProgram (3);
              });
          } },
        { "program change on the message thread", [] (ZalAudioProcessor& p) { p.setCurrentProgram (9); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        auto processor = makeProcessor();
        ASSERT_TRUE (waitUntilLoaded (*processor));
        processor->setPlayConfigDetails (2, 2, testRate, testBlock);
        runMessageLoopFor (50);
        HostCopy host;
        // What the controller holds before anything is announced.
        for (auto* p : processor->getParameters())
            host.values[p->getParameterIndex()] = p->getDefaultValue();
        static_cast<juce::AudioProcessor&> (*processor).addListener (&host);

        c.run (*processor);
        const auto start = juce::Time::getMillisecondCounter();
        while (! host.differences (*processor).isEmpty() && juce::Time::getMillisecondCounter() - start < 3000)
            runMessageLoopFor (5);

        const auto wrong = host.differences (*processor);
        EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
        {
            const std::lock_guard<std::mutex> hold (host.lock);
            EXPECT_GT (host.programAnnouncements, 0) << "the host's program list was not told";
        }
        static_cast<juce::AudioProcessor&> (*processor).removeListener (&host);
    }
}

// PresetMarkedModified / UnheardLoad: a load the host asked for (its program
// parameter, its state) must reach its copy without an edit, or Ardour marks
// the preset it just loaded modified; a load made in the editor must reach
// it as an edit, inside a gesture, the one way a host that keeps only the
// values it hears edited (as a click is) takes it.
TEST (HostAnnouncement, EachLoadIsToldTheWayTheHostTakesIt)
{
    auto source = makeReadyProcessor();
    source->setCurrentProgram (11);
    source->getParameters()[ZalParameters::findIndex ("Filter1Frequency")]->setValueNotifyingHost (0.123f);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);
    const auto programFile = juce::File::createTempFile (".zalprog");
    ASSERT_TRUE (programFile.replaceWithText (source->createProgramStateXml()->toString()));

    enum Kind { quietly, asEdits };
    const struct
    {
        const char* load;
        Kind told;
        std::function<void (ZalAudioProcessor&)> run;
    } cases[] {
        { "the host's program pick", quietly, [] (ZalAudioProcessor& p) { p.setCurrentProgram (7); } },
        { "the host's state", quietly,
          [&chunk] (ZalAudioProcessor& p) { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); } },
        { "the player's program pick", asEdits, [] (ZalAudioProcessor& p) { p.chooseProgram (7); } },
        { "a program file", asEdits, [&programFile] (ZalAudioProcessor& p) { p.loadProgramFile (programFile); } },
        { "a MIDI program change", asEdits,
          [] (ZalAudioProcessor& p) {
              p.setMidiProgramChangeFilter (false);
              p.handleMidiMessage (0xC0, 7, 0, 0);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        auto processor = makeReadyProcessor();
        runMessageLoopFor (100); // the activation's announcement
        HostCopy host;
        for (auto* p : processor->getParameters())
            host.values[p->getParameterIndex()] = p->getValue();
        static_cast<juce::AudioProcessor&> (*processor).addListener (&host);

        c.run (*processor);
        const auto start = juce::Time::getMillisecondCounter();
        while (! host.differences (*processor).isEmpty() && juce::Time::getMillisecondCounter() - start < 3000)
            runMessageLoopFor (5);
        static_cast<juce::AudioProcessor&> (*processor).removeListener (&host);

        const auto wrong = host.differences (*processor);
        EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
        EXPECT_GT (host.told.size(), 5u);
        // The controller re-reads every value it holds at a program
        // announcement where the host's program differs, and the values
        // told off the message thread reach the controller only once the
        // host hands them back: announced after them, the re-read could put
        // older values over them in the host's copy.
        if (c.told == quietly)
            EXPECT_TRUE (host.firstProgramAnnouncement != 0 && host.firstProgramAnnouncement < host.firstValueOffMessageThread)
                << "program announced " << host.firstProgramAnnouncement << ", first value " << host.firstValueOffMessageThread;
        for (const auto& [index, how] : host.told)
        {
            const auto name = processor->getParameters()[index]->getName (32);
            if (c.told == quietly)
                EXPECT_TRUE (! how.onMessageThread && ! how.inGesture) << name << " was told as an edit";
            else
                EXPECT_TRUE (how.onMessageThread && how.inGesture) << name << " was told outside a gesture";
        }
    }
    programFile.deleteFile();
}

// StaleReplay: JUCE's VST3 controller keeps a value heard off the message
// thread for its own timer, which later writes it back into the parameter.
// A load there that told the listeners could so put its program's values
// back over the edited sound a restore loads right after, and a host that
// saves then loses the edit. Off the message thread a load tells no
// listener; the announcement does, on the message thread, with the values
// as they are then, and the edited sound stays.
TEST (HostAnnouncement, LoadsOffTheMessageThreadTellNoListenerThere)
{
    auto source = makeReadyProcessor();
    source->setCurrentProgram (5);
    const auto filterFrequency = [] (ZalAudioProcessor& p) {
        return p.getParameters()[ZalParameters::findIndex ("Filter1Frequency")];
    };
    auto* edited = filterFrequency (*source);
    ASSERT_NE (edited, nullptr);
    edited->setValueNotifyingHost (edited->getValue() < 0.5f ? 0.9f : 0.1f);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);

    struct OffThreadCalls : juce::AudioProcessorListener
    {
        std::atomic<int> calls { 0 };
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++calls;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    const struct
    {
        const char* load;
        std::function<void (ZalAudioProcessor&)> run;
    } cases[] {
        { "state restore", [&chunk] (ZalAudioProcessor& p) { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); } },
        { "program change", [] (ZalAudioProcessor& p) { p.setCurrentProgram (9); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        auto processor = makeReadyProcessor();
        OffThreadCalls listener;
        static_cast<juce::AudioProcessor&> (*processor).addListener (&listener);
        onHostThread ([&] { c.run (*processor); });
        EXPECT_EQ (listener.calls.load(), 0);
        runMessageLoopFor (100);
        static_cast<juce::AudioProcessor&> (*processor).removeListener (&listener);
    }

    // The restored instance keeps the edited value through the announcement.
    auto restored = makeReadyProcessor();
    onHostThread ([&] { restored->setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    runMessageLoopFor (100);
    EXPECT_EQ (filterFrequency (*restored)->getValue(), edited->getValue());
}

// StaleReplay: JUCE's VST3 host hands every announced value back to the
// plug-in later. A replay of the activation's announcement that comes after
// a state restore, before the restore's own announcement and before any
// block, must leave the restored (edited) sound, and the host must then be
// told the restored value; a value the host sets itself still arrives.
TEST (HostAnnouncement, AReplayOfAnEarlierAnnouncementLeavesALaterLoad)
{
    const int index = ZalParameters::findIndex ("Filter1Frequency");
    auto source = makeReadyProcessor();
    source->setCurrentProgram (5);
    auto* edited = source->getParameters()[index];
    edited->setValueNotifyingHost (edited->getValue() < 0.5f ? 0.9f : 0.1f);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);

    auto processor = makeProcessor();
    ASSERT_TRUE (waitUntilLoaded (*processor));
    HostCopy host;
    for (auto* p : processor->getParameters())
        host.values[p->getParameterIndex()] = p->getDefaultValue();
    static_cast<juce::AudioProcessor&> (*processor).addListener (&host);
    processor->prepareToPlay (testRate, testBlock);
    runMessageLoopFor (100); // activation's announcement: the first program's value
    auto* parameter = processor->getParameters()[index];
    const float announced = parameter->getValue();
    ASSERT_NE (announced, edited->getValue());

    onHostThread ([&] {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        // The host's replay, as JUCE's controller applies it.
        parameter->setValueNotifyingHost (announced);
    });
    EXPECT_EQ (parameter->getValue(), edited->getValue());

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (state, nullptr);
    auto original = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (state->getChildByName ("CurrentProgram")->isEquivalentTo (original->getChildByName ("CurrentProgram"), false));

    const auto start = juce::Time::getMillisecondCounter();
    while (! host.differences (*processor).isEmpty() && juce::Time::getMillisecondCounter() - start < 3000)
        runMessageLoopFor (5);
    EXPECT_TRUE (host.differences (*processor).isEmpty());
    static_cast<juce::AudioProcessor&> (*processor).removeListener (&host);

    // A value the host sets itself still arrives.
    onHostThread ([&] { parameter->setValueNotifyingHost (0.5f); });
    EXPECT_EQ (parameter->getValue(), 0.5f);
}

// DroppedAutomation: an activation loads nothing, so it makes no value the
// host sends a replay. A host that renders right after activating (an
// export, or a renderer with no message loop) must get each automated
// return to a value the plug-in once announced.
TEST (HostAnnouncement, AutomationBackToAnAnnouncedValueArrivesAfterActivation)
{
    const int index = ZalParameters::findIndex ("Filter1Frequency");
    auto processor = makeProcessor();
    ASSERT_TRUE (waitUntilLoaded (*processor));
    processor->setCurrentProgram (5);
    HostCopy host;
    auto* parameter = processor->getParameters()[index];
    for (auto* p : processor->getParameters())
        host.values[p->getParameterIndex()] = p->getDefaultValue();
    static_cast<juce::AudioProcessor&> (*processor).addListener (&host);
    processor->prepareToPlay (testRate, testBlock);
    const auto start = juce::Time::getMillisecondCounter();
    while (! host.differences (*processor).isEmpty() && juce::Time::getMillisecondCounter() - start < 30000)
        runMessageLoopFor (5);
    const auto wrong = host.differences (*processor);
    ASSERT_TRUE (wrong.isEmpty()) << wrong.size() << " values differ, e.g. " << wrong[0];
    const float announced = parameter->getValue();
    ASSERT_NE (announced, parameter->getDefaultValue()); // so the host was told it
    static_cast<juce::AudioProcessor&> (*processor).removeListener (&host);

    processor->prepareToPlay (testRate, testBlock); // and no message loop from here on
    const float away = announced < 0.5f ? 0.9f : 0.1f;
    onHostThread ([&] {
        parameter->setValueNotifyingHost (away);
        parameter->setValueNotifyingHost (announced);
    });
    EXPECT_EQ (parameter->getValue(), announced);
}

// DroppedAutomation: a value the host sends after a program pick must play
// even when it equals what the host was told before the pick; only the
// host's hand-back of an announcement that no block has followed yet is
// taken for a replay. Automation that returns to the announced value, or a
// constant value the host sends once at the start of a render right after a
// pick (its GUI thread busy, so the pick is not announced), would otherwise
// keep the picked program's value for the whole render; on/off and choice
// parameters meet that value exactly. Each value must arrive in the
// parameter and in what the sound stores.
TEST (HostAnnouncement, AutomationThroughARenderAfterAProgramPickArrivesWhole)
{
    struct Parameter
    {
        const char* id;
        const char* what;
    };
    const Parameter parameters[] { { "Fx2,0", "delay 1 Bypass (on/off)" }, { "36", "Filter 1 Type (choice)" },
                                   { "Fx4,4", "reverb Wet/Dry" } };
    enum Sent { picked, announced };
    struct Take
    {
        const char* what;
        bool blockAfterAnnouncement;
        std::vector<Sent> sent;      // one value a block, none after the list ends
        std::vector<Sent> expected;  // what plays, block by block
    };
    const Take takes[] {
        { "automation returning to the announced value", true, { picked, announced, picked, announced },
          { picked, announced, picked, announced } },
        { "the announced value sent once", true, { announced }, { announced, announced, announced, announced } },
        { "automation returning to it, no block since the announcement", false, { picked, announced, picked, announced },
          { picked, announced, picked, announced } },
        // The host hands back the announcement it has not passed on yet: the
        // pick stays, and its own announcement tells the host later.
        { "the hand-back of an announcement no block has followed", false, { announced },
          { picked, picked, picked, picked } },
    };
    constexpr int pickedProgram = 3;

    for (const auto& c : parameters)
        for (const auto& take : takes)
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + take.what);
            auto processor = makeReadyProcessor();
            juce::AudioProcessorParameter* parameter = nullptr;
            for (auto* p : processor->getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == c.id)
                    parameter = p;
            ASSERT_NE (parameter, nullptr);
            const int index = parameter->getParameterIndex();
            const auto announceAll = [&] {
                HostCopy host;
                for (auto* p : processor->getParameters())
                    host.values[p->getParameterIndex()] = p->getDefaultValue();
                static_cast<juce::AudioProcessor&> (*processor).addListener (&host);
                const auto start = juce::Time::getMillisecondCounter();
                while ((processor->isHostAnnouncementPending() || host.values[index] != parameter->getValue())
                       && juce::Time::getMillisecondCounter() - start < 3000)
                    runMessageLoopFor (5);
                runMessageLoopFor (50);
                static_cast<juce::AudioProcessor&> (*processor).removeListener (&host);
            };

            // The picked program's value, and another that a load announces.
            processor->setCurrentProgram (pickedProgram);
            runMessageLoopFor (50);
            const float pickedValue = parameter->getValue();
            const int steps = parameter->getNumSteps();
            const float step = steps > 1 && steps < 1000 ? 1.0f / (float) (steps - 1) : 0.25f;
            parameter->setValueNotifyingHost (pickedValue + step <= 1.0f ? pickedValue + step : pickedValue - step);
            juce::MemoryBlock chunk;
            processor->getStateInformation (chunk);
            processor->setCurrentProgram (pickedProgram);
            announceAll();
            processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
            announceAll();
            const float announcedValue = parameter->getValue();
            ASSERT_NE (announcedValue, pickedValue);
            if (take.blockAfterAnnouncement)
                render (*processor, 1);

            // The pick from the host's thread; no message loop from here on.
            onHostThread ([&] { processor->setCurrentProgram (pickedProgram); });
            ASSERT_EQ (parameter->getValue(), pickedValue);

            std::thread audio ([&] {
                for (size_t block = 0; block < take.expected.size(); ++block)
                {
                    if (block < take.sent.size())
                        parameter->setValueNotifyingHost (take.sent[block] == picked ? pickedValue : announcedValue);
                    render (*processor, 1);
                    const float value = take.expected[block] == picked ? pickedValue : announcedValue;
                    // A trace set on the test's thread does not reach this one.
                    const auto what = juce::String (c.what) + ", " + take.what + ", block " + juce::String ((int) block);
                    EXPECT_EQ (parameter->getValue(), value) << what;
                    const auto& range = static_cast<juce::RangedAudioParameter*> (parameter)->getNormalisableRange();
                    EXPECT_EQ (storedValue (*processor, index), range.snapToLegalValue (range.convertFrom0to1 (value)))
                        << what;
                }
            });
            audio.join();
        }
}

// StaleAnnouncementRecord: an announcement must be on record before the host
// hears of it. A host that hands the value back with a block that begins
// while the listeners are still being told has then been through that block;
// recorded afterwards, the announcement looked as if no block had followed
// it, and the host's own equal value after a later pick was dropped as its
// hand-back.
TEST (HostAnnouncement, AHandBackInABlockBegunDuringTheAnnouncementIsTheOnlyOne)
{
    const int index = ZalParameters::findIndex ("Filter1Frequency");
    auto processor = makeReadyProcessor();
    auto* parameter = processor->getParameters()[index];
    runMessageLoopFor (100); // the activation's announcement

    // Two programs that differ from each other, and from the current one, here.
    const auto valueOf = [&] (int program) {
        processor->setCurrentProgram (program);
        return parameter->getValue();
    };
    const float before = valueOf (0);
    int announcedProgram = 1;
    while (announcedProgram < 127 && valueOf (announcedProgram) == before)
        ++announcedProgram;
    const float announced = valueOf (announcedProgram);
    int laterProgram = 0;
    while (laterProgram < 127 && valueOf (laterProgram) == announced)
        ++laterProgram;
    ASSERT_NE (valueOf (laterProgram), announced);
    valueOf (0);
    runMessageLoopFor (100);

    // The host that, told of the value, hands it back with a block of its
    // audio thread at once. (It passes the value to the processor itself:
    // through the parameter it would wait for the lock the telling holds.)
    struct HandingBack : juce::AudioProcessorListener
    {
        ZalAudioProcessor& processor;
        int index;
        bool handedBack = false;
        HandingBack (ZalAudioProcessor& p, int i) : processor (p), index (i) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int changed, float value) override
        {
            if (changed != index || handedBack || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
                return;
            handedBack = true;
            onHostThread ([this, value] {
                processor.getParameters()[index]->setValue (value);
                static_cast<juce::AudioProcessorParameter::Listener&> (processor).parameterValueChanged (index, value);
                render (processor, 1);
            });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host (*processor, index);
    static_cast<juce::AudioProcessor&> (*processor).addListener (&host);
    processor->chooseProgram (announcedProgram);
    const auto start = juce::Time::getMillisecondCounter();
    while (! host.handedBack && juce::Time::getMillisecondCounter() - start < 3000)
        runMessageLoopFor (5);
    static_cast<juce::AudioProcessor&> (*processor).removeListener (&host);
    ASSERT_TRUE (host.handedBack);

    // A pick, then the host's own value equal to the one announced: it plays.
    onHostThread ([&] {
        processor->setCurrentProgram (laterProgram);
        parameter->setValueNotifyingHost (announced);
    });
    EXPECT_EQ (parameter->getValue(), announced);
}
