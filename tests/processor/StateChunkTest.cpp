#include "ProcessorFixture.h"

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
