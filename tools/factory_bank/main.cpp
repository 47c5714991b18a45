// zal_factory_bank: writes the factory program bank resource, or measures its sounds.
//   zal_factory_bank --out resources/factory/Factory.zalpresets
//   zal_factory_bank --measure
// Runs with a HOME of its own, so the user's bank and settings stay untouched.
#include "FactorySounds.h"
#include "SoundMeasure.h"

#include "effects/KdfxCore.h"
#include "engine/ParameterTable.h"
#include "engine/ZalCore.h"
#include "processor/ZalAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int bankSize = 128;
constexpr const char* maker = "ZAL";

// Index of an effect's first parameter in the processor's overall list. Parameter k of that effect
// is at this base plus k.
int effectBase (ZalAudioProcessor& processor, int effect)
{
    return processor.getFxParameterBaseIndex (juce::String (processor.getEffect (effect).name));
}

// Finds the parameter by its exact identifier and sets it in plain units. Returns false when the
// effect has none of that name, so a typing error in the table can be reported.
bool setEffectValue (ZalAudioProcessor& processor, int effect, const char* identifier, float value)
{
    auto& fx = processor.getEffect (effect);
    for (int k = 0; k < fx.getNumParameters(); ++k)
        if (std::strcmp (fx.getParameterInfo (k)->identifier, identifier) == 0)
        {
            processor.setParameterPlainValue (effectBase (processor, effect) + k, value);
            return true;
        }
    return false;
}

// Turns one table entry into a program state. Returns null after printing the unknown identifier,
// or when the processor gives no state.
std::unique_ptr<juce::XmlElement> buildSound (ZalAudioProcessor& processor, const FactorySound& sound)
{
    // One processor serves all the sounds, so everything goes back to its default first. Otherwise
    // a sound would inherit what the one before it had set.
    for (unsigned i = 0; i < ZalParameters::count; ++i)
        processor.setParameterPlainValue ((int) i, ZalParameters::info (i)->defaultValue);
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
    {
        auto& fx = processor.getEffect (e);
        for (int k = 0; k < fx.getNumParameters(); ++k)
            processor.setParameterPlainValue (effectBase (processor, e) + k, fx.getParameterInfo (k)->defaultValue);
        // After the defaults, which include Bypass and would overwrite this, and before the
        // sound's own effect values, which switch single effects on again.
        setEffectValue (processor, e, "Bypass", 1.0f);
    }

    for (const auto& [identifier, value] : sound.values)
    {
        const int index = ZalParameters::findIndex (identifier);
        if (index < 0)
        {
            std::fprintf (stderr, "%s: no parameter %s\n", sound.name, identifier);
            return nullptr;
        }
        processor.setParameterPlainValue (index, value);
    }
    for (const auto& e : sound.effects)
        if (! setEffectValue (processor, e.effect, e.identifier, e.value))
        {
            std::fprintf (stderr, "%s: no effect parameter %s\n", sound.name, e.identifier);
            return nullptr;
        }

    // The state is captured further down, so the new values have to be applied before that.
    processor.applyPendingChanges();
    auto& engine = processor.getEngine();
    engine.setProgramName (sound.name);
    engine.setProgramAuthor (maker);
    engine.setProgramComment (sound.comment);

    auto state = processor.createProgramStateXml();
    // The checksum comes last, when the values, name, author and comment are already in the state.
    if (state != nullptr)
        ZalAudioProcessor::updatePatchMD5 (*state);
    return state;
}

// Plays every sound from the bank and prints one line of figures for each. The bank has to hold
// the sounds in table order, because entry i is loaded but the name and note come from sound i.
int measure (ZalAudioProcessor& processor, const juce::XmlElement& bank)
{
    const double rate = 48000.0;
    const int block = 256;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);

    const auto& sounds = factorySounds();
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        processor.applyProgramStateXml (*bank.getChildElement ((int) i), true);
        processor.applyPendingChanges();
        processor.prepareToPlay (rate, block);
        auto audio = zalmeasure::playSwell (processor, sounds[i].note, rate, block, 2.2, 1.6);

        float peak = 0;
        for (int c = 0; c < 2; ++c)
            peak = std::max (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
        const double rmsDb = zalmeasure::rmsDb (audio, (int) (0.8 * rate), (int) (1.5 * rate));
        const float startJump = zalmeasure::largestStep (audio, (int) (0.05 * rate));

        // The pitch is taken from a second pass without effects, since chorus, delays and reverb
        // mix shifted or late copies into the wave.
        for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
            processor.setFxBypass (e, true);
        processor.prepareToPlay (rate, block);
        auto dry = zalmeasure::playSwell (processor, sounds[i].note, rate, block, 2.2, 1.6);
        for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
            processor.setFxBypass (e, false);
        const double f = zalmeasure::detectFrequency (dry, (int) (1.0 * rate), 4096, rate);
        // Equal temperament from A4 = 440 Hz at note 69: note 58 gives 440 * 2^(-11/12) = 233.08
        // Hz, and a detected 235 Hz is then about 14 cents sharp. Transpose values in the table
        // don't enter into it. 99999 marks a sound whose pitch wasn't found.
        const double expected = 440.0 * std::pow (2.0, (sounds[i].note - 69) / 12.0);
        const double cents = f > 0 ? 1200.0 * std::log2 (f / expected) : 99999.0;
        std::printf ("%2zu %-16s note %3d peak %6.3f rms %6.1f dB startJump %.4f f %8.2f cents %8.1f\n", i,
                     sounds[i].name, sounds[i].note, peak, rmsDb, startJump, f, cents);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String out;
    bool measuring = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--measure")
            measuring = true;
        else
        {
            std::fprintf (stderr, "usage: zal_factory_bank --out FILE | --measure\n");
            return 2;
        }
    }
    if (out.isEmpty() && ! measuring)
    {
        std::fprintf (stderr, "usage: zal_factory_bank --out FILE | --measure\n");
        return 2;
    }
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (out);

    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char home[] = "/tmp/zal-factory-bank-XXXXXX";
    if (mkdtemp (home) == nullptr)
        return 1;
    // Both variables have to be set before JUCE starts and the processor is created below.
    setenv ("HOME", home, 1);
    setenv ("DISPLAY", ":zal-headless", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto processor = std::make_unique<ZalAudioProcessor>();

        juce::XmlElement bank ("Programs");
        for (const auto& sound : factorySounds())
        {
            auto state = buildSound (*processor, sound);
            if (state == nullptr)
                return 1;
            // The bank element takes ownership of its children and deletes them.
            bank.addChildElement (state.release());
        }
        // A deep copy, used as the template for the padding: 32 sounds leave 96 slots to fill.
        const auto first = *bank.getFirstChildElement();
        while (bank.getNumChildElements() < bankSize)
            bank.addChildElement (new juce::XmlElement (first));

        if (out.isNotEmpty() && ! outFile.replaceWithText (bank.toString(), false, false, nullptr))
        {
            std::fprintf (stderr, "cannot write %s\n", outFile.getFullPathName().toRawUTF8());
            result = 1;
        }
        if (measuring)
            result = measure (*processor, bank);
        // The processor goes before the JUCE initialiser that it depends on, and both are gone
        // before the temporary home is deleted.
        processor.reset();
    }
    juce::File (home).deleteRecursively();
    return result;
}
