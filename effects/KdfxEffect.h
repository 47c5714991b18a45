#pragma once

#include "effects/KdfxCore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

// What every effect keeps the same way: its parameter table, the plain value
// last set for each row, and which rows wait to be played. A value is one
// atomic 32-bit float, stored by any setting thread and read by any thread.
// The audio thread alone turns stored values into DSP values (applyParameter).
template <int NumParameters>
class KdfxEffect : public KdfxCore
{
public:
    static constexpr int numParameters = NumParameters;

    int getNumParameters() const override { return NumParameters; }

    const ParameterInfo* getParameterInfo (int index) const override
    {
        return contains (index) ? &table[index] : nullptr;
    }

    float getParameter (int index) const override
    {
        return contains (index) ? parameterValues[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    void setParameter (int index, float value, int sampleOffset) final
    {
        if (! storeValue (index, value))
            return;
        valueStored (index);
        markChanged (index, sampleOffset);
    }

protected:
    explicit KdfxEffect (const ParameterInfo* rows) : table (rows)
    {
        for (auto& mark : dueAt)
            mark.store (nothingDue, std::memory_order_relaxed);
    }

    static bool contains (int index) { return index >= 0 && index < NumParameters; }

    // Audio thread, or audio stopped: the DSP values of one row's plain value.
    virtual void applyParameter (int index, float value) noexcept = 0;

    // A seam for tests: runs between a setter's store and its mark.
    virtual void valueStored (int) {}

    // The plain value the DSP values were last derived from (audio thread).
    float appliedValue (int index) const noexcept { return appliedValues[(size_t) index]; }

    // Every row's default, stored and marked, in index order.
    void applyDefaults()
    {
        for (int i = 0; i < NumParameters; ++i)
            setParameter (i, table[i].defaultValue, 0);
    }

    // Reset only (audio stopped): every row's DSP values from its stored value.
    void reapplyStoredValues() noexcept
    {
        for (int i = 0; i < NumParameters; ++i)
            dueAt[(size_t) i].store (nothingDue, std::memory_order_relaxed);
        latestDue.store (0, std::memory_order_relaxed);
        for (int i = 0; i < NumParameters; ++i)
            apply (i);
    }

    // Plays every marked row whose change is due at or before the limit.
    void applyChangesDue (uint32_t limit) noexcept
    {
        for (int i = 0; i < NumParameters; ++i)
            if (dueAt[(size_t) i].load (std::memory_order_relaxed) <= limit)
            {
                dueAt[(size_t) i].exchange (nothingDue, std::memory_order_acquire);
                apply (i);
            }
    }

    // The end-of-block rule: every marked row plays from the next block.
    void applyChangesAtBlockEnd() noexcept
    {
        applyChangesDue (nothingDue - 1);
        latestDue.store (0, std::memory_order_relaxed);
    }

    // Runs body (start, end) over the block in 64-sample segments, playing
    // the changes due in each segment before it.
    template <typename Body>
    void forEachSegment (int numSamples, Body&& body)
    {
        for (int start = 0; start < numSamples; start += 64)
        {
            applyChangesDue ((uint32_t) start + 63u);
            body (start, start + 64 < numSamples ? start + 64 : numSamples);
        }
    }

private:
    static constexpr uint32_t nothingDue = std::numeric_limits<uint32_t>::max();

    // Stores the value a setter was given, made safe first: non-finite input
    // becomes the row's default and anything else is clamped to the row's
    // range, since program files, patches and hosts all reach the setters.
    // False, storing nothing, for an index outside the table.
    bool storeValue (int index, float& value)
    {
        if (! contains (index))
            return false;

        const auto& row = table[index];
        value = std::isfinite (value) ? std::clamp (value, row.minimum, row.maximum) : row.defaultValue;
        parameterValues[(size_t) index].store (value, std::memory_order_relaxed);
        return true;
    }

    // A change waits for every change marked before it (they play in the
    // order they were made); a row marked twice plays its latest value from
    // the earlier place. The write is a release even when the place stays,
    // so the audio thread that takes the mark sees the stored value.
    void markChanged (int index, int sampleOffset) noexcept
    {
        uint32_t due = (uint32_t) std::max (sampleOffset, 0);
        uint32_t latest = latestDue.load (std::memory_order_relaxed);
        while (latest < due && ! latestDue.compare_exchange_weak (latest, due, std::memory_order_relaxed))
        {
        }
        due = std::max (due, latest);

        auto& mark = dueAt[(size_t) index];
        uint32_t marked = mark.load (std::memory_order_relaxed);
        while (! mark.compare_exchange_weak (marked, std::min (marked, due), std::memory_order_release,
                                             std::memory_order_relaxed))
        {
        }
    }

    void apply (int index) noexcept
    {
        const float value = parameterValues[(size_t) index].load (std::memory_order_relaxed);
        appliedValues[(size_t) index] = value;
        applyParameter (index, value);
    }

    const ParameterInfo* table;
    std::array<std::atomic<float>, NumParameters> parameterValues {};
    // Per row: the offset from which its marked change plays, or nothingDue.
    std::array<std::atomic<uint32_t>, NumParameters> dueAt {};
    // The latest place of the changes marked since the last block ended.
    std::atomic<uint32_t> latestDue { 0 };
    std::array<float, NumParameters> appliedValues {};
};
