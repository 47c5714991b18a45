/*
 * Builds one constant table of sounds, each given as a name, a comment, a note for measuring and
 * two lists of settings that depart from the defaults. Small helpers return fragments of those
 * lists, and the two operator+ overloads join the fragments in the order written. The bank tool
 * sets the defaults, then applies each list from front to back, so where an identifier comes twice
 * the later value stands. Identifiers are plain strings, looked up when the tool runs, so a
 * misspelt one compiles and then stops the bank from being built.
 */
#include "FactorySounds.h"

namespace
{
using Values = std::vector<std::pair<const char*, float>>;
using Fx = std::vector<FactorySound::EffectValue>;

// Joins two value lists without merging them: vibrato (0.3f) + osc2Off + Values { ... } gives the
// three vibrato entries, the two of osc2Off, then the sound's own. Put the sound's own values
// last, so that they win over a helper's. Values is made of standard library types, so
// argument-dependent lookup wouldn't find this operator in another namespace; it has to be visible
// where the table is written.
Values operator+ (Values a, const Values& b)
{
    // The left operand is a copy, so a named list such as osc2Off is left unchanged, and x + x
    // works because the inserted range isn't part of the vector that grows.
    a.insert (a.end(), b.begin(), b.end());
    // A by-value parameter is moved out on return, so the joined list isn't copied a second time.
    return a;
}

// The same join for effect settings. Each entry carries its own effect number, so blocks for
// different effects can be joined freely: chorus (4 entries) + echo (5) + reverb (5) gives Warm
// Pad a list of 14.
Fx operator+ (Fx a, const Fx& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The wind controller's vibrato on the pitch of every oscillator, in place
// of the default attack pitch blip.
Values vibrato (float depth)
{
    // The whole of modulation slot 1 is taken, with only the depth left to the sound. PWM Lead
    // needs slot 1 for another source, so it skips this helper and writes the same source and
    // destination into slot 2 with depth 0.8. A sound that leaves the helper out gets the default
    // slot 1 back, which is why Sub Bass and Acid Bass set Mod1Depth to 0 themselves.
    return { { "Mod1Source1", 3.0f }, { "Mod1Destination", 1.0f }, { "Mod1Depth", depth } };
}

// Oscillator 2 silent: single-oscillator sounds.
const Values osc2Off { { "Osc2SawLevel", 0.0f }, { "Osc2Output1", 0.0f } };

// Settings for effect 1. The Bypass entry is what switches it on, since the bank tool sets Bypass
// to 1 on every effect before it applies the list; settings listed without that entry would leave
// the effect bypassed. The arguments are plain parameter values and aren't clamped here: chorus
// (0.4f, 5.0f, 6.0f) asks for Rate 0.4, Depth 5 and Mix 6.
Fx chorus (float rate, float depth, float mix)
{
    // The names are compared with strcmp, so case counts, and they have to exist in the effect
    // that the number selects.
    return { { 1, "Bypass", 0.0f }, { 1, "Rate", rate }, { 1, "Depth", depth }, { 1, "Mix", mix } };
}

// Settings for effect 0. Its blend control is called WetDry where the chorus has Mix, so an entry
// can't be moved between the two by changing the number alone.
Fx phaser (float speed, float feedback, float wet)
{
    return { { 0, "Bypass", 0.0f }, { 0, "Speed", speed }, { 0, "Feedback", feedback }, { 0, "WetDry", wet } };
}

// Settings for the second delay, effect 3; doubler() takes the first, so one sound can use both.
// The feedback argument goes into the parameter named Depth. For Saw Dream, echo (0.375f, 5.0f,
// 2.5f) sets Time 0.375, Depth 5, Lowpass 4000 and WetDry 2.5.
Fx echo (float seconds, float feedback, float wet)
{
    // The low-pass value is shared: a change here alters every sound that calls echo().
    return { { 3, "Bypass", 0.0f }, { 3, "Time", seconds }, { 3, "Depth", feedback }, { 3, "Lowpass", 4000.0f },
             { 3, "WetDry", wet } };
}

Fx doubler (float wet)
{
    return { { 2, "Bypass", 0.0f }, { 2, "Time", 0.03f }, { 2, "Depth", 0.5f }, { 2, "WetDry", wet } };
}

// Settings for effect 4. Width and HighDamp are common to all sounds that use it, while size and
// wet level vary: the sizes in the table run from 3 for Harmonica and Muted Trumpet to 9 for Saw
// Dream.
Fx reverb (float size, float wet)
{
    return { { 4, "Bypass", 0.0f }, { 4, "Size", size }, { 4, "Width", 7.5f }, { 4, "HighDamp", 4.0f },
             { 4, "WetDry", wet } };
}
} // namespace

// Returns the table in bank order: the sound at index i becomes program i, and measuring pairs
// sound i with bank entry i. An insertion in the middle therefore moves all later programs. The
// first sound has a second role, because the tool fills the unused slots with copies of it. The
// tool pads up to 128 programs but doesn't trim, so the table has to stay within that number.
const std::vector<FactorySound>& factorySounds()
{
    // Built once, on the first call. The entries read osc2Off, which is itself constructed at
    // start-up, so the first call belongs after main() has begun. Whatever a sound doesn't list
    // goes back to its default, which is why the sounds built on triangle or pulse waves also
    // write the level of the saw. Clarinet, for instance, ends up with 3 + 2 + 7 = 12 values.
    // Sounds that bring in oscillator 3 or 4 list its Output1 next to its level.
    static const std::vector<FactorySound> sounds {
        { "ZAL Power Saw", "Factory Preset", 60,
          vibrato (0.8f) + Values { { "Osc2Tune", 7.0f }, { "Osc3SawLevel", 8.0f }, { "Osc3Tune", -7.0f },
                                    { "Osc3Output1", 1.0f }, { "Filter1Type", 0.0f }, { "Filter1Frequency", 2.5f },
                                    { "Filter1Resonance", 2.5f }, { "Filter1KeyTrack", 3.0f },
                                    { "Filter1Breath", 7.0f } },
          chorus (0.4f, 5.0f, 6.0f) + reverb (5.0f, 2.0f) },
        { "Breath Lead", "Factory Preset", 67,
          vibrato (0.8f) + Values { { "Osc2SawLevel", 0.0f }, { "Osc2PwmLevel", 8.0f }, { "Osc2PwmWidth", 3.0f },
                                    { "Osc2Tune", -4.0f }, { "Filter1Frequency", 2.0f }, { "Filter1Resonance", 3.0f },
                                    { "Filter1Breath", 8.0f } },
          echo (0.32f, 3.0f, 1.5f) + reverb (4.0f, 2.0f) },
        { "Silver Flute", "Factory Preset", 74,
          vibrato (1.0f) + osc2Off
              + Values { { "Osc1SawLevel", 0.0f }, { "Osc1TriLevel", 10.0f }, { "Osc4NoiseLevel", 1.5f },
                         { "Osc4Output1", 1.0f }, { "Filter1Frequency", 4.0f }, { "Filter1Resonance", 0.5f },
                         { "Filter1Breath", 5.0f } },
          reverb (6.0f, 3.0f) },
        { "Bamboo Flute", "Factory Preset", 72,
          vibrato (0.6f)
              + Values { { "MasterLevel", 7.0f }, { "Osc1SawLevel", 0.0f }, { "Osc1TriLevel", 10.0f }, { "Osc2SawLevel", 0.0f },
                         { "Osc2TriLevel", 3.0f }, { "Osc2Semi", 12.0f }, { "Osc2Tune", 0.0f },
                         { "Osc4NoiseLevel", 3.0f }, { "Osc4NoiseLoFi", 3.0f }, { "Osc4Output1", 1.0f },
                         { "Filter1Frequency", 3.5f }, { "Filter1Resonance", 1.0f }, { "Filter1Breath", 6.0f } },
          reverb (7.0f, 3.5f) },
        { "Clarinet", "Factory Preset", 58,
          vibrato (0.3f) + osc2Off
              + Values { { "MasterLevel", 7.0f }, { "Osc1SawLevel", 0.0f }, { "Osc1PwmLevel", 10.0f }, { "Osc1PwmWidth", 5.0f },
                         { "Filter1Frequency", 2.5f }, { "Filter1Resonance", 1.0f }, { "Filter1Breath", 6.0f } },
          reverb (4.0f, 1.5f) },
        { "Oboe", "Factory Preset", 69,
          vibrato (0.7f) + osc2Off
              + Values { { "EqLowGain", 12.0f }, { "EqHighGain", 12.0f }, { "Osc1SawLevel", 0.0f }, { "Osc1PwmLevel", 10.0f }, { "Osc1PwmWidth", 2.0f },
                         { "Filter1Type", 3.0f }, { "Filter1Frequency", 4.5f }, { "Filter1Resonance", 3.0f },
                         { "Filter1Breath", 4.0f } },
          reverb (4.0f, 1.5f) },
        { "Soprano Sax", "Factory Preset", 70,
          vibrato (1.0f)
              + Values { { "MasterLevel", 7.0f }, { "Osc2SawLevel", 0.0f }, { "Osc2PwmLevel", 4.0f }, { "Osc2PwmWidth", 3.0f },
                         { "Osc2Tune", 3.0f }, { "Filter1Frequency", 2.2f }, { "Filter1Resonance", 2.0f },
                         { "Filter1Breath", 9.0f }, { "ExciterMix", 2.0f } },
          doubler (1.0f) + reverb (4.0f, 2.0f) },
        { "Tenor Sax", "Factory Preset", 55,
          vibrato (1.0f)
              + Values { { "Transpose", -12.0f }, { "Osc2SawLevel", 6.0f }, { "Osc2Tune", 4.0f },
                         { "Osc4NoiseLevel", 1.0f }, { "Osc4Output1", 1.0f }, { "Filter1Type", 0.0f },
                         { "Filter1Frequency", 2.0f }, { "Filter1Resonance", 3.0f }, { "Filter1Breath", 9.0f } },
          reverb (5.0f, 2.0f) },
        { "Bright Trumpet", "Factory Preset", 67,
          vibrato (0.5f)
              + Values { { "MasterLevel", 7.0f }, { "Osc2Tune", 3.0f }, { "Filter1Type", 0.0f }, { "Filter1Frequency", 1.5f },
                         { "Filter1Resonance", 1.0f }, { "Filter1KeyTrack", 4.0f }, { "Filter1Breath", 10.0f },
                         { "ExciterMix", 3.0f } },
          reverb (5.0f, 1.8f) },
        { "Muted Trumpet", "Factory Preset", 67,
          vibrato (0.4f) + osc2Off
              + Values { { "EqLowGain", 13.0f }, { "EqHighGain", 13.0f }, { "Filter1Type", 3.0f }, { "Filter1Frequency", 4.0f }, { "Filter1Resonance", 5.0f },
                         { "Filter1Breath", 5.0f } },
          echo (0.28f, 2.0f, 1.2f) + reverb (3.0f, 1.5f) },
        { "French Horn", "Factory Preset", 53,
          vibrato (0.3f)
              + Values { { "MasterLevel", 8.0f }, { "Transpose", -12.0f }, { "Osc2SawLevel", 0.0f }, { "Osc2TriLevel", 8.0f },
                         { "Filter1Type", 0.0f }, { "Filter1Frequency", 1.4f }, { "Filter1Breath", 6.0f } },
          reverb (8.0f, 3.0f) },
        { "Trombone", "Factory Preset", 50,
          vibrato (0.4f)
              + Values { { "MasterLevel", 7.0f }, { "Transpose", -12.0f }, { "Osc2Tune", 2.0f }, { "Filter1Frequency", 1.6f },
                         { "Filter1Resonance", 2.0f }, { "Filter1Breath", 9.0f } },
          reverb (5.0f, 2.0f) },
        { "Brass Section", "Factory Preset", 60,
          vibrato (0.4f)
              + Values { { "MasterLevel", 7.0f }, { "Osc2Tune", 8.0f }, { "Osc3SawLevel", 10.0f }, { "Osc3Tune", -8.0f },
                         { "Osc3Output1", 1.0f }, { "Filter1Type", 0.0f }, { "Filter1Frequency", 1.8f },
                         { "Filter1Resonance", 1.0f }, { "Filter1Breath", 9.0f } },
          chorus (0.3f, 4.0f, 5.0f) + reverb (6.0f, 2.5f) },
        { "Warm Pad", "Factory Preset", 60,
          vibrato (0.3f)
              + Values { { "Osc2Tune", 9.0f }, { "Osc3SawLevel", 7.0f }, { "Osc3Semi", 12.0f },
                         { "Osc3Tune", -6.0f }, { "Osc3Output1", 1.0f }, { "Filter1Type", 0.0f },
                         { "Filter1Frequency", 2.0f }, { "Filter1Breath", 4.0f } },
          chorus (0.25f, 7.0f, 8.0f) + echo (0.45f, 4.0f, 2.0f) + reverb (8.0f, 4.0f) },
        { "Glass Pad", "Factory Preset", 64,
          vibrato (0.3f)
              + Values { { "Osc1SawLevel", 0.0f }, { "Osc1TriLevel", 10.0f }, { "Osc2SawLevel", 0.0f },
                         { "Osc2PwmLevel", 5.0f }, { "Osc2Semi", 12.0f }, { "Osc2Tune", 4.0f },
                         { "Filter1Frequency", 4.0f }, { "Filter1Breath", 4.0f } },
          phaser (0.3f, 4.0f, 5.0f) + reverb (8.0f, 4.0f) },
        { "Vowel Choir", "Factory Preset", 62,
          vibrato (0.5f)
              + Values { { "EqLowGain", 8.0f }, { "EqHighGain", 8.0f }, { "Osc2Tune", 6.0f }, { "Filter1Type", 3.0f }, { "Filter1Frequency", 3.0f },
                         { "Filter1Resonance", 4.0f }, { "Filter1Breath", 3.0f }, { "Filter2Type", 3.0f },
                         { "Filter2Frequency", 5.0f }, { "Filter2Resonance", 4.0f },
                         { "FilterConnection", 1.0f } },
          chorus (0.3f, 6.0f, 7.0f) + reverb (7.0f, 3.5f) },
        { "Sub Bass", "Factory Preset", 40,
          osc2Off
              + Values { { "Mod1Depth", 0.0f }, { "Transpose", -12.0f }, { "Osc1SawLevel", 0.0f },
                         { "Osc1TriLevel", 10.0f }, { "Osc3PwmLevel", 3.0f }, { "Osc3Output1", 1.0f },
                         { "Filter1Type", 0.0f }, { "Filter1Frequency", 1.5f }, { "Filter1Breath", 5.0f } },
          {} },
        { "Acid Bass", "Factory Preset", 40,
          osc2Off
              + Values { { "EqLowGain", 8.0f }, { "EqHighGain", 8.0f }, { "Mod1Depth", 0.0f }, { "Transpose", -12.0f }, { "Filter1Type", 0.0f },
                         { "Filter1Frequency", 1.0f }, { "Filter1Resonance", 7.0f }, { "Filter1Breath", 10.0f } },
          echo (0.18f, 3.0f, 1.0f) },
        { "Fretless Bass", "Factory Preset", 43,
          vibrato (0.3f)
              + Values { { "Transpose", -12.0f }, { "Osc1SawLevel", 4.0f }, { "Osc1TriLevel", 10.0f },
                         { "Osc2SawLevel", 0.0f }, { "Osc2Output1", 0.0f }, { "Filter1Frequency", 1.8f },
                         { "Filter1Breath", 6.0f }, { "GlideSpeed", 2.0f } },
          chorus (0.2f, 3.0f, 4.0f) },
        { "Sync Lead", "Factory Preset", 64,
          vibrato (0.6f)
              + Values { { "Osc1Output1", 0.0f }, { "Osc2Sync", 1.0f }, { "Osc2Semi", 7.0f }, { "Osc2Tune", 0.0f },
                         { "Mod2Source1", 1.0f }, { "Mod2Destination", 9.0f }, { "Mod2Depth", 4.0f },
                         { "Filter1Frequency", 3.0f }, { "Filter1Breath", 5.0f } },
          echo (0.3f, 3.0f, 1.5f) + reverb (4.0f, 1.5f) },
        { "Sync Brass", "Factory Preset", 60,
          vibrato (0.4f)
              + Values { { "Osc1Output1", 0.0f }, { "Osc2Sync", 1.0f }, { "Osc2Semi", 12.0f }, { "Osc2Tune", 0.0f },
                         { "Mod2Source1", 1.0f }, { "Mod2Destination", 9.0f }, { "Mod2Depth", 2.5f },
                         { "Filter1Type", 0.0f }, { "Filter1Frequency", 1.8f }, { "Filter1Breath", 8.0f } },
          chorus (0.3f, 4.0f, 4.0f) + reverb (5.0f, 2.0f) },
        { "Filter Sweep", "Factory Preset", 55,
          vibrato (0.4f)
              + Values { { "Osc2Tune", 6.0f }, { "Filter1Type", 0.0f }, { "Filter1Frequency", 0.5f },
                         { "Filter1Resonance", 6.0f }, { "Filter1Breath", 10.0f } },
          phaser (0.2f, 3.0f, 3.0f) + reverb (5.0f, 2.0f) },
        { "Band Sweep", "Factory Preset", 60,
          vibrato (0.4f)
              + Values { { "EqLowGain", 18.0f }, { "EqHighGain", 18.0f }, { "Filter1Type", 3.0f }, { "Filter1Frequency", 3.5f }, { "Filter1Resonance", 5.0f },
                         { "Filter1Breath", 10.0f } },
          echo (0.35f, 4.0f, 2.0f) + reverb (5.0f, 2.0f) },
        { "Wah Lead", "Factory Preset", 62,
          vibrato (0.6f) + osc2Off
              + Values { { "Filter1Frequency", 0.8f }, { "Filter1Resonance", 8.0f }, { "Filter1Breath", 10.0f } },
          reverb (4.0f, 1.5f) },
        { "PWM Lead", "Factory Preset", 65,
          Values { { "MasterLevel", 7.0f }, { "Mod1Source1", 21.0f }, { "Mod1Destination", 2.0f }, { "Mod1Depth", 3.0f },
                   { "Mod2Source1", 3.0f }, { "Mod2Destination", 1.0f }, { "Mod2Depth", 0.8f },
                   { "Osc1SawLevel", 0.0f }, { "Osc1PwmLevel", 10.0f }, { "Osc2SawLevel", 0.0f },
                   { "Osc2PwmLevel", 8.0f }, { "Lfo1Speed", 3.0f }, { "Filter1Frequency", 2.5f },
                   { "Filter1Breath", 7.0f } },
          chorus (0.3f, 5.0f, 5.0f) + reverb (5.0f, 2.0f) },
        { "Harmonica", "Factory Preset", 67,
          vibrato (1.2f) + osc2Off
              + Values { { "MasterLevel", 7.0f }, { "Osc1SawLevel", 3.0f }, { "Osc1PwmLevel", 10.0f }, { "Osc1PwmWidth", 2.5f },
                         { "Filter1Frequency", 3.0f }, { "Filter1Resonance", 2.0f }, { "Filter1Breath", 6.0f } },
          reverb (3.0f, 1.5f) },
        { "Bassoon", "Factory Preset", 46,
          vibrato (0.4f) + osc2Off
              + Values { { "EqLowGain", 16.0f }, { "EqHighGain", 16.0f }, { "Transpose", -12.0f }, { "Osc1SawLevel", 0.0f }, { "Osc1PwmLevel", 10.0f },
                         { "Osc1PwmWidth", 3.0f }, { "Filter1Type", 3.0f }, { "Filter1Frequency", 2.5f },
                         { "Filter1Resonance", 2.0f }, { "Filter1Breath", 5.0f } },
          reverb (5.0f, 2.0f) },
        { "Tin Whistle", "Factory Preset", 79,
          vibrato (0.8f) + osc2Off
              + Values { { "Osc1SawLevel", 0.0f }, { "Osc1TriLevel", 10.0f }, { "Osc4NoiseLevel", 0.8f },
                         { "Osc4Output1", 1.0f }, { "Filter1Frequency", 5.0f }, { "Filter1Breath", 4.0f } },
          reverb (5.0f, 2.5f) },
        { "Ocarina", "Factory Preset", 72,
          vibrato (0.5f) + osc2Off
              + Values { { "MasterLevel", 7.0f }, { "Osc1SawLevel", 0.0f }, { "Osc1TriLevel", 10.0f }, { "Filter1Frequency", 3.0f },
                         { "Filter1Resonance", 0.0f }, { "Filter1Breath", 5.0f } },
          reverb (7.0f, 3.5f) },
        { "Talking Lead", "Factory Preset", 62,
          vibrato (0.6f)
              + Values { { "EqLowGain", 16.0f }, { "EqHighGain", 16.0f }, { "Osc2Tune", 4.0f }, { "Filter1Type", 3.0f }, { "Filter1Frequency", 2.5f },
                         { "Filter1Resonance", 5.0f }, { "Filter1Breath", 6.0f }, { "Filter2Type", 3.0f },
                         { "Filter2Frequency", 5.0f }, { "Filter2Resonance", 5.0f }, { "Filter2Breath", 4.0f },
                         { "FilterConnection", 1.0f } },
          echo (0.3f, 3.0f, 1.5f) },
        { "Pan Pipes", "Factory Preset", 69,
          vibrato (0.4f) + osc2Off
              + Values { { "Osc1SawLevel", 0.0f }, { "Osc1TriLevel", 10.0f }, { "Osc4NoiseLevel", 4.0f },
                         { "Osc4NoiseLoFi", 5.0f }, { "Osc4Output1", 1.0f }, { "Filter1Frequency", 3.2f },
                         { "Filter1Breath", 6.0f } },
          echo (0.4f, 3.0f, 2.0f) + reverb (8.0f, 4.0f) },
        { "Saw Dream", "", 60,
          vibrato (0.5f)
              + Values { { "Osc2Tune", 12.0f }, { "Osc3SawLevel", 8.0f }, { "Osc3Semi", -12.0f },
                         { "Osc3Tune", -7.0f }, { "Osc3Output1", 1.0f }, { "Filter1Type", 0.0f },
                         { "Filter1Frequency", 2.2f }, { "Filter1Resonance", 3.0f }, { "Filter1Breath", 7.0f },
                         { "GlideSpeed", 3.0f } },
          chorus (0.2f, 6.0f, 6.0f) + echo (0.375f, 5.0f, 2.5f) + reverb (9.0f, 4.0f) },
    };
    // The static table lives until the program exits, so callers can keep references to its
    // sounds.
    return sounds;
}
