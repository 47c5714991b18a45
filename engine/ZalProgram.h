#pragma once

#include <string>

// The engine's current sound: the 200 plain parameter values and its texts.
struct ZalProgram
{
    static constexpr int numValues = 200;

    float values[numValues] = {};
    std::string name;
    std::string author;
    std::string comment;
    std::string patchMD5; // digest of the sound as the processor computes it; empty when unknown

    ZalProgram() = default;
    ZalProgram(const ZalProgram&) = default;
    ZalProgram& operator=(const ZalProgram& other)
    {
        for (int i = 0; i < numValues; ++i)
            values[i] = other.values[i];
        if (&other != this)
        {
            name = other.name;
            author = other.author;
            comment = other.comment;
            patchMD5 = other.patchMD5;
        }
        return *this;
    }
};
