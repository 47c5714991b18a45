#pragma once

#include <atomic>
#include <string>
#include <string_view>

// The engine's current sound: the 200 plain parameter values and its texts.
struct ZalProgram
{
    static constexpr int numValues = 200;
    // The longest texts a program keeps, in characters (code points): what
    // goes past is cut wherever a text comes in (typing, a file, a host's
    // state, a download), so every program the instrument holds fits in any
    // file it writes.
    static constexpr int maxNameLength = 200;
    static constexpr int maxAuthorLength = 200;
    static constexpr int maxCommentLength = 4000;
    static constexpr int maxPatchDigestLength = 32; // an MD5 in hexadecimal

    // The text's first maxCharacters characters (code points), cut on a
    // character boundary: a UTF-8 sequence is never split.
    static std::string cutText(std::string_view text, int maxCharacters)
    {
        int characters = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && characters++ == maxCharacters)
                return std::string(text.substr(0, i));
        return std::string(text);
    }

    float values[numValues] = {};
    std::string name;
    std::string author;
    std::string comment;
    std::string patchMD5; // digest of the sound as the processor computes it; empty when unknown

    ZalProgram() = default;
    ZalProgram(const ZalProgram& other) { *this = other; }
    // Whole-value loads and stores: host automation may store into the
    // engine's program on the audio thread while a program change copies it.
    ZalProgram& operator=(const ZalProgram& other)
    {
        for (int i = 0; i < numValues; ++i)
            std::atomic_ref<float>(values[i]).store(std::atomic_ref<const float>(other.values[i]).load(std::memory_order_relaxed),
                                                    std::memory_order_relaxed);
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
