/*
 * Works out the harmonic counts and slot ranks for one build rate, then maps the memory they call
 * for. The constructor settles the whole layout without allocating; allocate() sizes the block
 * from it, and layoutSlot() turns a family and note into a slot number. The pointers set here are
 * placeholders, so samples and pointers must be filled in afterwards.
 */
#include "engine/WaveTableData.h"

#include <cmath>
#include <new>
#include <sys/mman.h>

double WaveTableData::sanitiseBuildRate (double sampleRate) noexcept
{
    // Infinity is caught here as well and gives 44100, not the upper limit.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return 44100.0;
    return std::fmin (std::fmax (sampleRate, minBuildRate), maxBuildRate);
}

WaveTableData::WaveTableData (double sampleRate)
    : rate (sanitiseBuildRate (sampleRate))
{
    int32_t previous = -1;
    for (int n = 0; n < numNotes; ++n)
    {
        // At 44100 Hz note 69 gives 50.11, cut to 50; note 191 gives about 0.04, cut to 0 and
        // raised to 1 below.
        const double harmonics = std::pow (2.0, (n - 69) * (-1.0 / 12.0)) * rate * (1.0 / 880.0);
        const auto count = static_cast<int32_t> (harmonics);
        counts[(size_t) n] = count < 1 ? 1 : count;

        if (counts[(size_t) n] != previous)
            ++distinctCounts;
        previous = counts[(size_t) n];
    }

    // Counts never grow with the note: rank them from the top note down.
    uint16_t rank = 0;
    for (int n = numNotes - 1; n >= 0; --n)
    {
        // The rank rises by one per new count, however far the count jumps: from 47 at note 70 to
        // 50 at note 69 is one step.
        if (n < numNotes - 1 && counts[(size_t) n] != counts[(size_t) n + 1])
            ++rank;
        countRank[(size_t) n] = rank;
    }
}

WaveTableData::~WaveTableData() = default;

bool WaveTableData::allocate()
{
    if (samples != nullptr && pointers != nullptr)
        return true;

    constexpr size_t hugePage = size_t (2) << 20;
    const size_t bytes = (numSamples() * sizeof (float) + hugePage - 1) / hugePage * hugePage;
    void* block = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED)
    {
        ::madvise (block, bytes, MADV_HUGEPAGE); // a hint; plain pages serve as well
        samples = std::unique_ptr<float[], Unmapper> (static_cast<float*> (block), Unmapper (bytes));
    }
    pointers.reset (new (std::nothrow) TableRow[numFamilies]);
    if (samples == nullptr || pointers == nullptr)
    {
        // Drop both if either failed, so isAllocated() can't report a block that has no pointer
        // table.
        samples.reset();
        pointers.reset();
        return false;
    }

    // Until generated or loaded every entry points at the family's first slot.
    for (int f = 0; f < numFamilies; ++f)
        for (int n = 0; n < numNotes; ++n)
            pointers[f][n] = slot (firstSlotOfFamily (f));
    return true;
}

uint32_t WaveTableData::layoutSlot (int family, int note) const noexcept
{
    return firstSlotOfFamily (family) + (family == sineFamily ? 0u : countRank[(size_t) note]);
}

void WaveTableData::Unmapper::operator() (float* p) const noexcept
{
    ::munmap (p, bytes);
}

uint32_t WaveTableData::firstSlotOfFamily (int family) const noexcept
{
    const uint32_t d = distinctCounts;
    if (family < sineFamily)
        return uint32_t (family) * d;
    if (family == sineFamily)
        return 2 * d;
    return 2 * d + 1 + uint32_t (family - firstStoredFamily) * d;
}
