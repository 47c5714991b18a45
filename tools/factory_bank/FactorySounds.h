#pragma once

#include <utility>
#include <vector>

// One factory sound: the values that differ from the table defaults. Every
// effect starts bypassed with its default settings; listing an effect's
// values switches it on.
struct FactorySound
{
    struct EffectValue
    {
        int effect; // 0 phaser, 1 chorus, 2 delay 1, 3 delay 2, 4 reverb
        const char* identifier;
        float value;
    };

    const char* name;
    const char* comment;
    int note; // a note in the sound's natural range, for measuring
    std::vector<std::pair<const char*, float>> values;
    std::vector<EffectValue> effects;
};

const std::vector<FactorySound>& factorySounds();
