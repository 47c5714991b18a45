#include "engine/WaveCacheFile.h"

#include "platform/UserFolders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>
#include <vector>

static_assert (std::endian::native == std::endian::little, "the cache is written in the machine's byte order");

namespace
{
constexpr char magic[4] = { 'w', 'v', 'c', 'a' };

struct FileCloser
{
    void operator() (std::FILE* f) const noexcept { std::fclose (f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool readU32 (std::FILE* f, uint32_t& value)
{
    return std::fread (&value, 4, 1, f) == 1;
}

bool writeU32 (std::FILE* f, uint32_t value)
{
    return std::fwrite (&value, 4, 1, f) == 1;
}

// Infinity and not-a-number both fail |x| <= max. Blocks of 16 with a
// branch-free body vectorise even at -O2.
bool allFinite (const float* samples, uint64_t count)
{
    constexpr float largest = std::numeric_limits<float>::max();
    uint32_t bad = 0;
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (int j = 0; j < 16; ++j)
            bad |= std::fabs (samples[i + uint64_t (j)]) <= largest ? 0u : 1u;
    for (; i < count; ++i)
        bad |= std::fabs (samples[i]) <= largest ? 0u : 1u;
    return bad == 0;
}

// Amplitude of harmonic h in one table period (a plain DFT bin).
double harmonicAmplitude (const float* slot, uint32_t h)
{
    constexpr uint32_t length = WaveTableData::tableLength;
    static const std::vector<double> sine = []
    {
        std::vector<double> table (length);
        for (uint32_t i = 0; i < length; ++i)
            table[i] = std::sin (2.0 * M_PI * i / length);
        return table;
    }();
    double s = 0.0, c = 0.0;
    for (uint32_t i = 0; i < length; ++i)
    {
        const uint32_t phase = (i * h) & (length - 1);
        s += slot[i] * sine[phase];
        c += slot[i] * sine[(phase + length / 4) & (length - 1)];
    }
    return 2.0 * std::sqrt (s * s + c * c) / length;
}

// Every sawtooth slot must end at the harmonic the build rate gives it: a
// file of another rate can share the size and the layout (44.1 and 44 kHz
// both have 104 distinct counts) but not the band limits.
bool sawtoothBandsMatch (const WaveTableData& tables, const float* data)
{
    const auto& counts = tables.harmonicCounts();
    uint32_t checked = ~0u;
    for (int n = WaveTableData::numNotes - 1; n >= 0; --n)
    {
        const uint32_t slot = tables.layoutSlot (WaveTableData::sawFamily, n);
        if (slot == checked)
            continue;
        checked = slot;
        const float* period = data + size_t (slot) * WaveTableData::tableLength;
        const auto top = (uint32_t) std::min<int32_t> (counts[(size_t) n], WaveTableData::maxHarmonic);
        const double first = harmonicAmplitude (period, 1);
        if (! (harmonicAmplitude (period, top) > 0.5 * first / top)
            || ! (harmonicAmplitude (period, top + 1) < 0.01 * first / (top + 1)))
            return false;
    }
    return true;
}

bool fail (std::string& error, const char* message)
{
    error = message;
    return false;
}
} // namespace

uint64_t WaveCacheFile::sizeField (const WaveTableData& tables)
{
    return uint64_t (tables.numWaveTables()) * 32768u + 46096u;
}

uint64_t WaveCacheFile::fileLength (const WaveTableData& tables)
{
    return sizeField (tables) + 8;
}

juce::File WaveCacheFile::defaultLocation()
{
    const juce::File roaming = zal::platform::roamingAppDataFolder();
    if (roaming == juce::File())
        return {}; // no user folder: nothing is read or written
    return roaming.getChildFile ("ZAL").getChildFile ("wavecache.dat");
}

bool WaveCacheFile::load (WaveTableData& tables, const juce::File& file, std::string& error)
{
    if (tables.numWaveTables() == 0 || ! tables.isAllocated())
        return fail (error, "# of total waveforms is 0.");
    if (file == juce::File())
        return fail (error, "path not found.");

    FilePtr f (std::fopen (file.getFullPathName().toRawUTF8(), "rb"));
    if (f == nullptr)
        return fail (error, "Failed to open file.");

    char head[4];
    if (std::fread (head, 1, 4, f.get()) != 4)
        return fail (error, "Failed to read header.");
    if (std::memcmp (head, magic, 4) != 0)
        return fail (error, "The file is not wave cache.");

    const uint64_t dataBytes = uint64_t (tables.numSamples()) * sizeof (float);
    uint32_t size = 0, version = 0, families = 0, notes = 0, dataSize = 0;
    if (! readU32 (f.get(), size))
        return fail (error, "Failed to read size.");
    if (size != sizeField (tables))
        return fail (error, "size is not valid");
    if (! readU32 (f.get(), version))
        return fail (error, "Failed to read version."); // any version is accepted
    if (! readU32 (f.get(), families))
        return fail (error, "Failed to read # of waveforms.");
    if (families != (uint32_t) WaveTableData::numFamilies)
        return fail (error, "# of waveform mismatch.");
    if (! readU32 (f.get(), notes))
        return fail (error, "Failed to read # of notes.");
    if (notes != (uint32_t) WaveTableData::numNotes)
        return fail (error, "# of notes mismatch.");
    if (! readU32 (f.get(), dataSize))
        return fail (error, "Failed to read size of waveform data.");
    if (dataSize != dataBytes)
        return fail (error, "wave buffer size mismatch.");

    // A truncated or padded file is damaged whatever its header says.
    if (uint64_t (file.getSize()) != fileLength (tables))
        return fail (error, "file length mismatch.");

    // Every offset must leave a whole table inside the data, on a slot start,
    // or the audio thread would read outside the tables.
    std::vector<uint32_t> offsets (offsetCount);
    if (std::fread (offsets.data(), 4, offsetCount, f.get()) != offsetCount)
        return fail (error, "Failed to read offset.");
    const uint64_t samples = tables.numSamples();
    for (uint32_t offset : offsets)
        if (offset % WaveTableData::tableLength != 0 || uint64_t (offset) + WaveTableData::tableLength > samples)
            return fail (error, "offset out of range.");

    // The layout follows from the harmonic counts: a file of another rate
    // with as many distinct counts has the same size but other band limits.
    for (size_t i = 0; i < offsetCount; ++i)
    {
        const int family = int (i / WaveTableData::numNotes), note = int (i % WaveTableData::numNotes);
        if (offsets[i] != uint64_t (tables.layoutSlot (family, note)) * WaveTableData::tableLength)
            return fail (error, "offsets do not match the table layout.");
    }

    // Read in chunks and checked while each chunk is still in the cache.
    float* data = tables.data();
    constexpr uint64_t chunk = uint64_t (1) << 16; // 256 KB: stays in the core's cache
    for (uint64_t done = 0; done < samples;)
    {
        const uint64_t n = std::min (chunk, samples - done);
        if (std::fread (data + done, sizeof (float), n, f.get()) != n)
            return fail (error, "Failed to read wave data.");
        if (! allFinite (data + done, n))
            return fail (error, "wave data is not finite.");
        done += n;
    }

    if (! sawtoothBandsMatch (tables, data))
        return fail (error, "wave data does not match the sample rate.");

    auto* rows = tables.tables();
    for (size_t i = 0; i < offsetCount; ++i)
        rows[i / WaveTableData::numNotes][i % WaveTableData::numNotes] = data + offsets[i];
    return true;
}

bool WaveCacheFile::save (const WaveTableData& tables, const juce::File& file, std::string& error)
{
    if (! tables.isAllocated())
        return fail (error, "No tables to write.");
    if (file == juce::File())
        return fail (error, "Failed to obtain path.");

    file.getParentDirectory().createDirectory(); // failures show when the file is opened

    // Written beside the target and moved over it only when complete, so a
    // failed save never leaves a half-written cache behind.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    const juce::File tempFile = temp.getFile();
    FilePtr f (std::fopen (tempFile.getFullPathName().toRawUTF8(), "wb"));
    if (f == nullptr)
        return fail (error, "Failed to open file");

    if (std::fwrite (magic, 1, 4, f.get()) != 4)
        return fail (error, "Failed to write header.");
    if (! writeU32 (f.get(), uint32_t (sizeField (tables))))
        return fail (error, "Failed to write size.");
    if (! writeU32 (f.get(), 0))
        return fail (error, "Failed to write version.");
    if (! writeU32 (f.get(), WaveTableData::numFamilies))
        return fail (error, "Failed to write # of waveforms.");
    if (! writeU32 (f.get(), WaveTableData::numNotes))
        return fail (error, "Failed to write # of notes.");
    if (! writeU32 (f.get(), uint32_t (tables.numSamples() * sizeof (float))))
        return fail (error, "Failed to write size of waveform buffer.");

    std::vector<uint32_t> offsets (offsetCount);
    for (size_t i = 0; i < offsetCount; ++i)
        offsets[i] = uint32_t (tables.tableOffset (int (i / WaveTableData::numNotes), int (i % WaveTableData::numNotes)));
    if (std::fwrite (offsets.data(), 4, offsetCount, f.get()) != offsetCount)
        return fail (error, "Failed to write offsets.");
    if (std::fwrite (tables.data(), sizeof (float), tables.numSamples(), f.get()) != tables.numSamples())
        return fail (error, "Failed to write wave data.");

    // Flushed to the disk before it replaces the old file, so a crash cannot
    // leave a cache of the right length full of zeros.
    if (std::fflush (f.get()) != 0 || ::fdatasync (::fileno (f.get())) != 0)
        return fail (error, "Failed to write wave data.");
    if (std::fclose (f.release()) != 0)
        return fail (error, "Failed to close file.");

    if (std::rename (tempFile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return fail (error, "Failed to replace file.");
    return true;
}
