/*
 * Checks the options that a saved state carries beside its sound: their defaults and order, their
 * way through a save and a restore, and the handling of bad or absent values. Most tests save one
 * processor with getStateInformation, restore the chunk into another and read the result through
 * its getters or its engine's atomics. To present a chunk that a processor would not write itself,
 * the helpers decode a real one to XML, change single option elements and encode it again. The
 * last test leaves chunks aside and follows bypass changes to a listener, which needs the message
 * loop to run.
 */
#include "ProcessorFixture.h"

#include <map>
#include <optional>

using namespace zaltest;

namespace
{
// Saves the processor and decodes the chunk back to its XML tree. The result is null when the
// chunk can't be decoded, and the other helpers use it without a check.
std::unique_ptr<juce::XmlElement> chunkXml (ZalAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

// The processor's chunk with some option texts replaced; std::nullopt removes the element.
juce::MemoryBlock editedChunk (ZalAudioProcessor& processor,
                               const std::map<juce::String, std::optional<juce::String>>& options)
{
    auto xml = chunkXml (processor);
    for (const auto& [tag, text] : options)
    {
        // A tag whose text is replaced must exist in the saved state under this name, because the
        // element is used below without a null check.
        auto* element = xml->getChildByName (tag);
        if (! text.has_value())
        {
            // The true deletes the element as well as unlinking it. The loop walks the map and not
            // the children, so removing one here does not disturb it.
            xml->removeChildElement (element, true);
            continue;
        }
        // JUCE keeps text as a child element, so the old text has to go first: adding "450" to an
        // element that still holds "440" would read back as "440450".
        element->deleteAllChildElements();
        element->addTextElement (*text);
    }
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    return chunk;
}

void restore (ZalAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// Lists the last count children as "Tag=text" in document order. With 19 children and a count of
// 18 it starts at index 1, which leaves out the CurrentProgram element in front. The count must
// not exceed the number of children.
juce::StringArray trailingOptions (const juce::XmlElement& root, int count)
{
    juce::StringArray texts;
    const int n = root.getNumChildElements();
    for (int i = n - count; i < n; ++i)
        texts.add (root.getChildElement (i)->getTagName() + "=" + root.getChildElement (i)->getAllSubText());
    return texts;
}

struct RecordingListener : ZalAudioProcessor::Listener
{
    std::vector<std::pair<int, bool>> bypassCalls;
    void fxBypassChanged (int index, bool bypassed) override { bypassCalls.emplace_back (index, bypassed); }
};
} // namespace

// Guards against a fresh instance writing the wrong defaults, order or
// program-change filter for its wrapper.
TEST (StateOptions, FreshInstanceWritesTheEighteenOptionsInOrder)
{
    for (bool standalone : { false, true })
    {
        auto processor = makeProcessor (standalone);
        auto xml = chunkXml (*processor);
        // An assertion that ends the test, since the lines below dereference the pointer.
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("ZALState"));
        EXPECT_EQ (xml->getChildElement (0)->getTagName(), "CurrentProgram");
        const juce::StringArray expected { "ProgramIndex=0",  "Tuning=440", standalone ? "MidiProgramChangeFilter=0"
                                                                                      : "MidiProgramChangeFilter=1",
                                           "MobileEditor=0", "MobileEditorSize=1", "DesktopEditorSize=5",
                                           "EditorWidth=-1", "EditorHeight=-1", "KnobMode=1",
                                           "BackgroundAudio=0", "BreathCC=2", "VibratoCC=1", "GlideCC=5",
                                           "FxBypassPhaser=0", "FxBypassChorus=0", "FxBypassDelay1=0",
                                           "FxBypassDelay2=0", "FxBypassReverb=0" };
        EXPECT_EQ (trailingOptions (*xml, 18), expected) << "standalone " << standalone;
        // The sound plus 18 options: an additional element between them would pass the comparison
        // above but fail here.
        EXPECT_EQ (xml->getNumChildElements(), 19);
    }
}

// Guards against options lost or mixed up between saving and restoring.
TEST (StateOptions, EveryOptionRoundTripsIntoASecondInstance)
{
    // The values differ from the defaults, for example knob mode 0 against 1, so an option that is
    // not restored shows up. The half hertz in the tuning also catches a value cut to a whole
    // number.
    auto first = makeProcessor();
    first->getEngine().setTuning (440.5);
    first->setMidiProgramChangeFilter (false);
    first->setMobileEditor (true);
    first->setMobileEditorSize (2);
    first->setDesktopEditorSize (3);
    first->setEditorSize (900, 600);
    first->setKnobMode (0);
    first->setBackgroundAudio (true);
    first->getEngine().setBreathController (96);
    first->getEngine().setVibratoController (11);
    first->getEngine().setGlideController (65);
    // Two bypasses that are not neighbours, one of them the last, reveal flags that are shifted or
    // swapped.
    first->setFxBypass (1, true);
    first->setFxBypass (4, true);
    juce::MemoryBlock chunk;
    first->getStateInformation (chunk);
    EXPECT_TRUE (trailingOptions (*chunkXml (*first), 18).contains ("Tuning=440.5"));

    auto second = makeProcessor();
    restore (*second, chunk);
    EXPECT_EQ (second->getEngine().referencePitch.load(), 440.5);
    EXPECT_FALSE (second->getMidiProgramChangeFilter());
    EXPECT_TRUE (second->getMobileEditor());
    EXPECT_EQ (second->getMobileEditorSize(), 2);
    EXPECT_EQ (second->getDesktopEditorSize(), 3);
    EXPECT_EQ (second->getEditorWidth(), 900);
    EXPECT_EQ (second->getEditorHeight(), 600);
    EXPECT_EQ (second->getKnobMode(), 0);
    EXPECT_TRUE (second->getBackgroundAudio());
    EXPECT_EQ (second->getEngine().breathController.load(), 96);
    EXPECT_EQ (second->getEngine().vibratoController.load(), 11);
    EXPECT_EQ (second->getEngine().glideController.load(), 65);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (second->getFxBypass (i), i == 1 || i == 4) << i;

    // Saving the restored instance must give the same bytes, which also covers what the getters
    // above don't read, such as the sound.
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, chunk);
}

// Guards against out-of-range, malformed or hostile option texts being taken
// as they are.
TEST (StateOptions, OutOfRangeAndMalformedValuesAreClampedOrIgnored)
{
    // Every reading is widened to double so that one table can hold both the tuning and the
    // whole-number options.
    struct Case
    {
        const char* tag;
        const char* text;
        std::function<double (ZalAudioProcessor&)> read;
        double expected;
    };
    auto tuning = [] (ZalAudioProcessor& p) { return p.getEngine().referencePitch.load(); };
    auto knob = [] (ZalAudioProcessor& p) { return (double) p.getKnobMode(); };
    auto breath = [] (ZalAudioProcessor& p) { return (double) p.getEngine().breathController.load(); };
    auto glide = [] (ZalAudioProcessor& p) { return (double) p.getEngine().glideController.load(); };
    auto width = [] (ZalAudioProcessor& p) { return (double) p.getEditorWidth(); };
    auto height = [] (ZalAudioProcessor& p) { return (double) p.getEditorHeight(); };
    auto program = [] (ZalAudioProcessor& p) { return (double) p.getCurrentProgram(); };
    // Bad values end differently by option. Tuning is held to 435 to 445, and text that is no
    // number lands on 435. A knob mode out of range becomes 0, not the default 1. Controllers,
    // editor sizes and the program index end at their fresh values, even for digits too long for
    // an integer. Leading digits count, so "1xyz" reads as 1, and a leading space is skipped.
    const Case cases[] {
        { "Tuning", "450", tuning, 445.0 },
        { "Tuning", "100", tuning, 435.0 },
        { "Tuning", "nonsense", tuning, 435.0 },
        { "KnobMode", "7", knob, 0.0 },
        { "KnobMode", "-1", knob, 0.0 },
        { "KnobMode", "1xyz", knob, 1.0 },
        { "BreathCC", "128", breath, 2.0 },
        { "BreathCC", "-1", breath, 2.0 },
        { "BreathCC", " 11", breath, 11.0 },
        { "GlideCC", "99999999999999999999", glide, 5.0 },
        { "EditorWidth", "1000000", width, -1.0 },
        { "EditorHeight", "-2147483648", height, -1.0 },
        { "EditorWidth", "1200", width, 1200.0 },
        { "ProgramIndex", "128", program, 0.0 },
        { "ProgramIndex", "-3", program, 0.0 },
        { "ProgramIndex", "", program, 0.0 },
    };
    auto source = makeProcessor();
    for (const auto& c : cases)
    {
        // A new processor for each case, so that a value restored by one row can't satisfy the
        // next.
        auto processor = makeProcessor();
        restore (*processor, editedChunk (*source, { { c.tag, juce::String (c.text) } }));
        EXPECT_EQ (c.read (*processor), c.expected) << c.tag << " = \"" << c.text << "\"";
    }
}

// Guards against an older chunk without some options resetting them, and
// against a chunk without a sound dropping the options.
TEST (StateOptions, MissingOptionsKeepTheirValuesAndOptionsSurviveWithoutSound)
{
    auto source = makeProcessor();
    source->setKnobMode (0);
    source->setFxBypass (2, true);
    // The source holds knob mode 0 and bypass 2 on, the opposite of what the target is given
    // below, so a value leaking through would be seen.
    auto chunk = editedChunk (*source, { { "KnobMode", std::nullopt }, { "FxBypassDelay1", std::nullopt } });

    auto processor = makeProcessor();
    processor->setKnobMode (1);
    processor->setFxBypass (2, false);
    processor->setEditorSize (800, 500);
    restore (*processor, chunk);
    EXPECT_EQ (processor->getKnobMode(), 1);
    EXPECT_FALSE (processor->getFxBypass (2));
    // The chunk still carries EditorWidth=-1, which replaces the 800 and proves that the restore
    // took place.
    EXPECT_EQ (processor->getEditorWidth(), -1);

    juce::MemoryBlock noSound;
    juce::XmlElement root ("ZALState");
    // The lower-case tag is deliberate: the knob mode goes from 1 to 0 below, so option names
    // match whatever their case.
    root.createNewChildElement ("knobmode")->addTextElement ("0");
    root.createNewChildElement ("Tuning")->addTextElement ("442");
    juce::AudioProcessor::copyXmlToBinary (root, noSound);
    restore (*processor, noSound);
    EXPECT_EQ (processor->getKnobMode(), 0);
    EXPECT_EQ (processor->getEngine().referencePitch.load(), 442.0);
}

// Guards against a restored project losing its edits to the bank entry or
// its modified mark.
TEST (StateOptions, EditedSoundOnAnotherProgramReopensModified)
{
    auto source = makeProcessor();
    source->setCurrentProgram (5);
    const int resonance = parameterIndex ("Filter1Resonance");
    // The edit has to follow the program pick, which puts the bank program's own sound in place.
    source->setParameterPlainValue (resonance, 4.0f);
    EXPECT_TRUE (source->isProgramModified());
    juce::MemoryBlock edited;
    source->getStateInformation (edited);

    auto processor = makeProcessor();
    restore (*processor, edited);
    EXPECT_EQ (processor->getCurrentProgram(), 5);
    // The value must come from the sound in the chunk, as this processor's own bank entry 5 was
    // never edited.
    EXPECT_NEAR (processor->getParameterPlainValue (resonance), 4.0f, 1e-4f);
    EXPECT_TRUE (processor->isProgramModified());

    auto clean = makeProcessor();
    clean->setCurrentProgram (3);
    juce::MemoryBlock unedited;
    clean->getStateInformation (unedited);
    // Restores into the processor still marked as modified, so the mark has to be cleared and not
    // merely left unset.
    restore (*processor, unedited);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_FALSE (processor->isProgramModified());
}

// Guards against bypass indices outside the five effects growing a list the
// audio thread reads, or being announced as if they took effect.
TEST (StateOptions, BypassIndicesOutsideTheFiveEffectsAreIgnored)
{
    auto processor = makeProcessor();
    RecordingListener listener;
    processor->addListener (&listener);
    // Covers below the range, the first index past the last effect (4), and far beyond.
    for (int index : { -1, 5, 9, 1000 })
    {
        processor->setFxBypass (index, true);
        EXPECT_FALSE (processor->getFxBypass (index)) << index;
    }
    // A valid change gives the wait below something to end on; silence alone could not tell an
    // ignored index from a late announcement.
    processor->setFxBypass (4, true);
    // The announcements are posted: wait for the valid one, which comes last.
    for (const auto end = juce::Time::getMillisecondCounter() + 20000;
         listener.bypassCalls.empty() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // The listener is destroyed before the processor, being declared after it, so it must be
    // unregistered while both exist.
    processor->removeListener (&listener);
    EXPECT_TRUE (processor->getFxBypass (4));
    EXPECT_EQ (listener.bypassCalls, (std::vector<std::pair<int, bool>> { { 4, true } }));
}
