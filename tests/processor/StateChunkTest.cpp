#include "ProcessorFixture.h"

#include "processor/OutsideXml.h"
#include "support/AllocationCounter.h"
#include "support/StateChunkText.h"

#include <cstring>
#include <functional>
#include <thread>

using namespace zaltest;

// Guards against a saved host state restoring a different sound.
TEST (StateChunk, SaveInOneRestoreInAnother)
{
    auto first = makeProcessor();
    first->setParameterPlainValue (parameterIndex ("Filter1Resonance"), 4.0f);
    first->setParameterPlainValue (225, 1.5f);
    juce::MemoryBlock chunk;
    first->getStateInformation (chunk);

    auto second = makeProcessor();
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());
    for (int i = 0; i < 227; ++i)
        EXPECT_NEAR (second->getParameterPlainValue (i), first->getParameterPlainValue (i), 0.006f) << i;
}

// Guards against hostile or broken chunks hanging, crashing or changing the
// sound.
TEST (StateChunk, HostileAndBrokenChunksAreIgnored)
{
    auto processor = makeProcessor();
    processor->setParameterPlainValue (225, 1.5f);
    juce::MemoryBlock good;
    processor->getStateInformation (good);

    std::vector<juce::MemoryBlock> chunks {
        stateChunkOf ("<!DOCTYPE x [<!ENTITY z \"&amp;&amp;&amp;\">]><ZALState>&z;</ZALState>"),
        stateChunkOf (juce::String::repeatedString ("<a>", 100000)),
        stateChunkOf ("<Other><CurrentProgram/></Other>"),
        juce::MemoryBlock (good.getData(), good.getSize() / 2),
        juce::MemoryBlock(),
    };
    for (auto& chunk : chunks)
    {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f);
    }
}

// Guards against the state's size bound refusing a real state: a project
// whose sound has a name, author and comment at their limits must reopen
// with them. The bound stays well above a full bank of such programs and
// above the largest program file accepted.
TEST (StateChunk, LongProgramsRestoreAndTheBoundIsWellAboveAFullBankOfThem)
{
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c");
    auto source = makeProcessor();
    source->setCurrentProgramName (juce::String::repeatedString (ja, ZalProgram::maxNameLength / 3));
    source->setProgramAuthor (juce::String::repeatedString (ja, ZalProgram::maxAuthorLength / 3));
    source->setProgramComment (juce::String::repeatedString (ja, ZalProgram::maxCommentLength / 3));
    juce::MemoryBlock longProgram;
    source->getStateInformation (longProgram);
    EXPECT_GE (zal::maxStateChunkBytes, 4 * 128 * longProgram.getSize())
        << "a full bank of long programs: " << 128 * longProgram.getSize() << " bytes";
    EXPECT_GT (zal::maxStateChunkBytes, zal::OutsideXmlLimits().maxBytes + 64 * 1024);

    // A state that holds as much as a full bank of them (127 more programs
    // beside its own, about 2.6 MB) is within the bounds and restores.
    const auto own = juce::String::fromUTF8 (static_cast<const char*> (longProgram.getData()) + 8);
    const auto program = own.fromFirstOccurrenceOf ("<CurrentProgram>", true, false)
                             .upToFirstOccurrenceOf ("</CurrentProgram>", true, false);
    const auto bank = own.replaceFirstOccurrenceOf ("</ZALState>", juce::String::repeatedString (program, 127) + "</ZALState>");
    const auto chunk = stateChunkOf (bank);
    EXPECT_GT (chunk.getSize(), (size_t) 2500 * 1000);
    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (restored->getCurrentProgramName() == source->getCurrentProgramName()) << "the full bank was refused";
    EXPECT_TRUE (restored->getProgramComment() == source->getProgramComment());
}

// Guards against a large chunk that is still accepted blocking the host in
// setStateInformation for seconds: the largest one a restore takes in (at
// the size cap, or at the bound on elements and attributes) restores,
// whatever fills it, with work that grows no faster than the chunk (counted
// in allocations: a clock would measure the machine's load); a larger one is
// refused.
TEST (StateChunk, LargestAcceptedChunkRestoresQuickly)
{
    auto processor = makeProcessor();
    juce::MemoryBlock good;
    processor->getStateInformation (good);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8);
    ASSERT_TRUE (text.contains ("</Parameters>"));

    const auto filled = [&] (int count, const char* unit, const char* before)
    {
        return text.replaceFirstOccurrenceOf (before, juce::String::repeatedString (unit, count) + before);
    };
    // One kind of filler each; markup up to the bound on its count (the
    // state's own few hundred elements aside), text up to the size cap.
    const struct { const char* unit; const char* before; int nodesEach; } fillers[] = {
        { "<Unknown/>", "</Parameters>", 1 },
        { "<X a=\"1\"/>", "</ZALState>", 2 },
        { "x", "</Comment>", 0 },
        { "<!-- -->", "</ZALState>", 0 },
    };
    const size_t accepted = zal::maxStateChunkBytes - 64;
    for (auto& f : fillers)
    {
        const int count = f.nodesEach > 0
                              ? (zal::maxOutsideXmlNodes - 1000) / f.nodesEach
                              : (int) ((accepted - (size_t) text.getNumBytesAsUTF8()) / std::strlen (f.unit)) - 1;
        processor->setParameterPlainValue (225, 1.5f);
        const auto half = stateChunkOf (filled (count / 2, f.unit, f.before));
        const auto chunk = stateChunkOf (filled (count, f.unit, f.before));
        ASSERT_LE (chunk.getSize(), zal::maxStateChunkBytes) << f.unit;
        AllocationCounter::Scope halfScope;
        processor->setStateInformation (half.getData(), (int) half.getSize());
        const auto halfWork = halfScope.allocations();
        processor->setParameterPlainValue (225, 1.5f);
        AllocationCounter::Scope fullScope;
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        const auto fullWork = fullScope.allocations();
        EXPECT_NE (processor->getParameterPlainValue (225), 1.5f) << f.unit << ": an accepted chunk restores";
        // Twice the filler may cost twice the work, not four times.
        if (AllocationCounter::isCounting())
        {
            EXPECT_LE (fullWork, 3 * halfWork) << f.unit << ": " << halfWork << " then " << fullWork;
        }
    }

    processor->setParameterPlainValue (225, 1.5f);
    const auto tooLarge = stateChunkOf (filled ((int) zal::maxStateChunkBytes + 1024, "x", "</Comment>"));
    processor->setStateInformation (tooLarge.getData(), (int) tooLarge.getSize());
    EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f);
}

// Guards against a state far beyond what a full bank holds costing the host
// seconds and a gigabyte in setStateInformation (four million empty elements
// in 16 MB; attributes; nesting; a name pool grown by a million names): it
// is refused once it reaches the bound, so its cost does not grow with what
// it holds.
TEST (StateChunk, StatesBeyondAFullBankAreRefusedAtTheBound)
{
    auto processor = makeProcessor();
    juce::MemoryBlock good;
    processor->getStateInformation (good);
    const auto own = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8);
    const auto inside = [&own] (const juce::String& filler) {
        return own.replaceFirstOccurrenceOf ("</ZALState>", filler + "</ZALState>");
    };
    juce::String manyAttributes = "<a";
    for (int i = 0; i < 64; ++i)
        manyAttributes << " b" << i << "=\"1\"";
    manyAttributes << "/>";
    juce::MemoryOutputStream manyNames;
    for (int i = 0; i < 1000000; ++i)
        manyNames << "<n" << i << "/>";
    const struct
    {
        const char* what;
        juce::String state;
    } cases[] = {
        { "four million empty elements, 16 MB", inside (juce::String::repeatedString ("<a/>", 4000000)) },
        { "elements just past the bound", inside (juce::String::repeatedString ("<a/>", zal::maxOutsideXmlNodes)) },
        { "attributes past the bound", inside (juce::String::repeatedString (manyAttributes, zal::maxOutsideXmlNodes / 64)) },
        { "a million different names", inside (manyNames.toString()) },
        { "nested two million deep, 16 MB",
          inside (juce::String::repeatedString ("<a>", 2000000) + juce::String::repeatedString ("</a>", 2000000)) },
    };
    for (const auto& c : cases)
    {
        processor->setParameterPlainValue (225, 1.5f);
        const auto chunk = stateChunkOf (c.state);
        AllocationCounter::Scope scope;
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        const auto work = scope.allocations();
        EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f) << c.what << ": restored";
        if (AllocationCounter::isCounting())
        {
            EXPECT_LT (work, 3u * (size_t) zal::maxOutsideXmlNodes + 1000u) << c.what << ": read past the bound";
        }
    }
}

// Guards against a restore or a pick depending on when the message loop
// runs: a MIDI program change played on the audio thread waits for the
// hand-over timer, and with the loop late (a busy machine) it was applied
// after a state the host restored, or a program it picked, later: the sound
// and its saved text were another bank program's. Here the loop runs only
// after the host's call.
TEST (StateChunk, AProgramChangeWaitingForTheMessageLoopDoesNotUndoALaterRestoreOrPick)
{
    auto source = makeProcessor();
    source->setCurrentProgram (3);
    source->setParameterPlainValue (225, 2.5f);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);
    const auto soundOf = [] (ZalAudioProcessor& p) {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        return std::make_unique<juce::XmlElement> (*state->getChildByName ("CurrentProgram"));
    };
    auto picked = makeProcessor();
    picked->setCurrentProgram (3);

    const struct
    {
        const char* call;
        std::function<void (ZalAudioProcessor&)> run;
        std::unique_ptr<juce::XmlElement> sound;
    } cases[] = {
        { "state restore", [&chunk] (ZalAudioProcessor& p) { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); },
          soundOf (*source) },
        { "program pick", [] (ZalAudioProcessor& p) { p.setCurrentProgram (3); }, soundOf (*picked) },
    };
    for (const auto& c : cases)
    {
        auto processor = makeReadyProcessor();
        processor->setMidiProgramChangeFilter (false);
        juce::MidiBuffer programChange;
        programChange.addEvent (juce::MidiMessage::programChange (1, 9), 0);
        std::thread audio ([&] { render (*processor, 1, programChange); });
        audio.join();
        std::thread host ([&] { c.run (*processor); });
        host.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        EXPECT_TRUE (soundOf (*processor)->isEquivalentTo (c.sound.get(), false)) << c.call;
        EXPECT_EQ (processor->getCurrentProgram(), 3) << c.call;
    }
}

// Guards against a state saved right after host automation from the audio
// thread missing the effect value that still waits for the hand-over.
TEST (StateChunk, SavingTakesAutomationStillWaitingForTheMessageThread)
{
    auto processor = makeProcessor();
    auto* wet = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[226]);
    std::thread audio ([wet] { wet->setValueNotifyingHost (wet->convertTo0to1 (6.5f)); });
    audio.join();

    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NEAR (restored->getEffect (4).getParameter (4), 6.5f, 1e-4f);
}
