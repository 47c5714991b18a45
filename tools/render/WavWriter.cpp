/*
 * Builds the whole WAV image in one memory buffer, a 44-byte header and then interleaved samples,
 * and hands it to the disk in a single write. The put helpers append each number lowest byte first
 * by shifting, so the file comes out the same whatever the machine's byte order.
 */
#include "WavWriter.h"

#include <cstdint>
#include <cstdio>

namespace
{
void put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}

bool writeStereoFloatWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                         int sampleRate)
{
    // The shorter channel sets the length, so the loop stays inside both vectors: 10 left and 8
    // right samples give 8 frames.
    const size_t frames = left.size() < right.size() ? left.size() : right.size();
    const uint32_t dataBytes = static_cast<uint32_t>(frames * 8);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36; 100 frames give 836.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, 2);
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * 8);
    put16(out, 8);
    put16(out, 32);
    putTag(out, "data");
    put32(out, dataBytes);
    for (size_t i = 0; i < frames; ++i)
        for (float sample : { left[i], right[i] })
        {
            uint32_t bits;
            static_assert(sizeof(bits) == sizeof(sample));
            // Copies the float's bit pattern; a cast would convert the value to an integer
            // instead.
            __builtin_memcpy(&bits, &sample, sizeof(bits));
            put32(out, bits);
        }

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose stands first so that the file is closed even after a short write, and a failed final
    // flush also counts as failure.
    return std::fclose(file) == 0 && written;
}
