#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// One complete set of band-limited wave tables for one build rate: the
// harmonic count of every note, the table slots and the [family][note]
// pointers into them. The process shares one set (WaveTableSet); tests and
// tools may build their own.
//
// Layout of the slot block (each slot one period of tableLength floats):
// D sawtooth slots, D triangle slots, one sine slot, then D slots for each of
// the 57 stored waveforms. Within a family the slots run from the fundamental
// alone to the most harmonics; notes with equal harmonic counts share a slot.
class WaveTableData
{
public:
    static constexpr int tableLength = 8192;
    static constexpr int numNotes = 192;
    static constexpr int numFamilies = 60;
    static constexpr int numStoredWaveforms = 57;
    static constexpr int sawFamily = 0;
    static constexpr int triangleFamily = 1;
    static constexpr int sineFamily = 2;
    static constexpr int firstStoredFamily = 3;

    // The highest harmonic a slot ever holds: anything at or above half the
    // period would fold back inside the table itself (low notes above ~67 kHz).
    static constexpr int maxHarmonic = tableLength / 2 - 1;

    // Build rates outside this range are clamped; not-a-number and rates of
    // zero or less give the engine's default of 44100 Hz. Above the top, note
    // 191 would get a second harmonic and the layout would need another slot.
    static constexpr double minBuildRate = 1000.0;
    static constexpr double maxBuildRate = 2000000.0;
    static double sanitiseBuildRate (double sampleRate) noexcept;

    using TableRow = float* [numNotes];

    // Fixes the build rate and computes the harmonic counts; allocates nothing.
    explicit WaveTableData (double sampleRate);
    ~WaveTableData();

    WaveTableData (const WaveTableData&) = delete;
    WaveTableData& operator= (const WaveTableData&) = delete;

    double buildRate() const noexcept { return rate; }

    // count[n] = trunc(2^((69 - n) / 12) * rate / 880), at least 1: the
    // harmonics of note n's fundamental below half the rate. Never grows with n.
    const std::array<int32_t, numNotes>& harmonicCounts() const noexcept { return counts; }
    uint32_t numDistinctHarmonicCounts() const noexcept { return distinctCounts; }
    uint32_t numWaveTables() const noexcept { return 59 * distinctCounts + 1; }
    size_t numSamples() const noexcept { return size_t (numWaveTables()) * tableLength; }

    // Zero-filled slot block and pointer table; false when the memory cannot
    // be had. Calling it again keeps what exists.
    bool allocate();
    bool isAllocated() const noexcept { return samples != nullptr; }

    float* data() noexcept { return samples.get(); }
    const float* data() const noexcept { return samples.get(); }
    float* slot (uint32_t index) noexcept { return samples.get() + size_t (index) * tableLength; }
    const float* slot (uint32_t index) const noexcept { return samples.get() + size_t (index) * tableLength; }

    // First slot of a family: 0, D, 2D (the sine), 2D + 1 + s * D.
    uint32_t firstSlotOfFamily (int family) const noexcept;

    TableRow* tables() noexcept { return pointers.get(); }
    const TableRow* tables() const noexcept { return pointers.get(); }
    const float* table (int family, int note) const noexcept { return pointers[family][note]; }

    // The slot a note of a family uses in a complete set: the family's first
    // slot plus the rank of the note's harmonic count (always the sine slot
    // for the sine family). Fixed by the harmonic counts alone.
    uint32_t layoutSlot (int family, int note) const noexcept;

    // Offset of pointers[family][note] from data(), in floats.
    size_t tableOffset (int family, int note) const noexcept { return size_t (pointers[family][note] - samples.get()); }

private:
    double rate;
    std::array<int32_t, numNotes> counts {};
    uint32_t distinctCounts = 0;
    std::array<uint16_t, numNotes> countRank {}; // 0 for the fewest harmonics
    // Anonymous mapping: zero-filled for free and backed by huge pages where
    // the system allows, which cuts the cost of filling 200 MB and spares the
    // oscillators TLB misses.
    struct Unmapper
    {
        Unmapper() noexcept = default;
        explicit Unmapper (size_t size) noexcept : bytes (size) {}
        void operator() (float* p) const noexcept;
        size_t bytes { 0 };
    };
    std::unique_ptr<float[], Unmapper> samples;
    std::unique_ptr<TableRow[]> pointers;
};
