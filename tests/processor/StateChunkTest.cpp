#include "ProcessorFixture.h"

#include "processor/GuardedXml.h"
#include "support/AllocationCounter.h"

#include <cstring>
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

    auto wrap = [] (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        out.flush();
        return block;
    };
    std::vector<juce::MemoryBlock> chunks {
        wrap ("<!DOCTYPE x [<!ENTITY z \"&amp;&amp;&amp;\">]><ZALState>&z;</ZALState>"),
        wrap (juce::String::repeatedString ("<a>", 100000)),
        wrap ("<Other><CurrentProgram/></Other>"),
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
// whose sound has a long name, author and comment (a program file of up to
// 16 MB may bring one) must reopen with it. The bound stays well above a
// full bank of such programs and above the largest program file accepted.
TEST (StateChunk, LongProgramsRestoreAndTheBoundIsWellAboveAFullBankOfThem)
{
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c");
    auto source = makeProcessor();
    source->setCurrentProgramName (juce::String::repeatedString (ja, 200 / 3));
    source->setProgramAuthor (juce::String::repeatedString (ja, 200 / 3));
    source->setProgramComment (juce::String::repeatedString (ja, 4000 / 3));
    juce::MemoryBlock longProgram;
    source->getStateInformation (longProgram);
    EXPECT_GE (zal::maxStateChunkBytes, 4 * 128 * longProgram.getSize())
        << "a full bank of long programs: " << 128 * longProgram.getSize() << " bytes";
    EXPECT_GT (zal::maxStateChunkBytes, zal::XmlGuardLimits().maxBytes + 64 * 1024);

    // A comment of 300,000 characters: a 2.4 MB state.
    const auto comment = juce::String::repeatedString (ja, 100000);
    source->setProgramComment (comment);
    source->setParameterPlainValue (225, 2.5f);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), (size_t) 2 * 1024 * 1024);
    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (restored->getProgramComment() == comment) << "the long state was refused";
    EXPECT_EQ (restored->getParameterPlainValue (225), 2.5f);
}

// Guards against a large chunk that is still accepted blocking the host in
// setStateInformation for seconds: the largest one a restore takes in
// restores, whatever fills it, with work that grows no faster than the chunk
// (counted in allocations: a clock would measure the machine's load); a
// larger one is refused.
TEST (StateChunk, LargestAcceptedChunkRestoresQuickly)
{
    auto processor = makeProcessor();
    juce::MemoryBlock good;
    processor->getStateInformation (good);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8);
    ASSERT_TRUE (text.contains ("</Parameters>"));

    const auto chunkOf = [] (const juce::String& document)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) document.getNumBytesAsUTF8() + 1);
        out << document;
        out.writeByte (0);
        out.flush();
        return block;
    };
    // Filled up to the given size with one kind of filler each.
    const auto filled = [&] (size_t size, const char* unit, const char* before)
    {
        const auto count = (int) ((size - (size_t) text.getNumBytesAsUTF8()) / std::strlen (unit)) - 1;
        return text.replaceFirstOccurrenceOf (before, juce::String::repeatedString (unit, count) + before);
    };
    const struct { const char* unit; const char* before; } fillers[] = {
        { "<Unknown/>", "</Parameters>" },
        { "<X a=\"1\"/>", "</ZALState>" },
        { "x", "</Comment>" },
        { "<!-- -->", "</ZALState>" },
    };
    const size_t accepted = zal::maxStateChunkBytes - 64;
    for (auto& f : fillers)
    {
        processor->setParameterPlainValue (225, 1.5f);
        const auto half = chunkOf (filled (accepted / 2, f.unit, f.before));
        const auto chunk = chunkOf (filled (accepted, f.unit, f.before));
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
            EXPECT_LE (fullWork, 3 * halfWork) << f.unit << ": " << halfWork << " then " << fullWork;
    }

    processor->setParameterPlainValue (225, 1.5f);
    const auto tooLarge = chunkOf (filled (zal::maxStateChunkBytes + 1024, "<Unknown/>", "</Parameters>"));
    processor->setStateInformation (tooLarge.getData(), (int) tooLarge.getSize());
    EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f);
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
