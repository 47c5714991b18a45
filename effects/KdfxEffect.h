#pragma once

#include "effects/KdfxCore.h"
#include "engine/SongPhase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

// Where a test may hold a setting thread between its two steps; the effects
// hold nothing.
struct NoSetterPause
{
    static void valueStored (int) noexcept {}
};

// What every effect keeps the same way: its parameter table, the plain value
// last set for each row, and a mark for each row whose value waits to play.
// Any thread may set: it stores the value, then marks the row. The audio
// thread alone turns stored values into DSP values (applyParameter): it takes
// the marks, then reads the values, so a value stored after the take is
// marked again and plays at the next one.
template <int NumParameters, typename SetterPause = NoSetterPause>
class KdfxEffect : public KdfxCore
{
    static_assert (NumParameters <= 32, "one mark bit a row");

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

    void setParameter (int index, float value) final
    {
        if (! storeValue (index, value))
            return;
        SetterPause::valueStored (index);
        marks.fetch_or (1u << index, std::memory_order_release);
    }

    void restartAtSongPosition (int64_t songSample) final
    {
        applyMarkedChanges();
        samplesSinceReset = (uint32_t) songSample;
        songPosition = songSample;
        followingSong = true;
        cellAudible = false;
        takeUpSongPosition (songSample);
    }

    void leaveSongPosition() final { followingSong = false; }

protected:
    explicit KdfxEffect (const ParameterInfo* rows) : table (rows) {}

    static bool contains (int index) { return index >= 0 && index < NumParameters; }

    // Audio thread, or audio stopped: the DSP values of one row's plain value.
    virtual void applyParameter (int index, float value) noexcept = 0;

    // Audio thread, at a restart at a song position: every smoothed value on
    // its target, an LFO where the song has it.
    virtual void takeUpSongPosition (int64_t songSample) noexcept = 0;

    // The plain value the DSP values were last derived from (audio thread).
    float appliedValue (int index) const noexcept { return appliedValues[(size_t) index]; }

    // Every row's default, stored and marked, in index order.
    void applyDefaults()
    {
        for (int i = 0; i < NumParameters; ++i)
            setParameter (i, table[i].defaultValue);
    }

    // Reset only (audio stopped): the segment grid starts again, and every
    // row plays its stored value. The marks are taken first, as on the audio
    // thread: a setter that marks meanwhile keeps its mark.
    void resetToStoredValues() noexcept
    {
        samplesSinceReset = 0;
        followingSong = false;
        marks.exchange (0, std::memory_order_acquire);
        for (int i = 0; i < NumParameters; ++i)
            apply (i);
    }

    // Audio thread: plays every marked row from its stored value.
    void applyMarkedChanges() noexcept
    {
        if (marks.load (std::memory_order_relaxed) == 0)
            return;
        for (auto taken = marks.exchange (0, std::memory_order_acquire); taken != 0; taken &= taken - 1)
            apply (std::countr_zero (taken));
    }

    // Runs body (start, end) over the block in segments cut where the block
    // ends and on a grid of Length samples counted since reset (since a
    // restart, on the song's samples), carried across blocks. The marked
    // changes play before each segment, so a change made between blocks
    // plays from the next block's first sample.
    template <int Length = 64, typename Body>
    void forEachSegment (int numSamples, Body&& body)
    {
        static_assert (Length > 0 && (Length & (Length - 1)) == 0, "the grid survives the count's wrap");
        for (int start = 0; start < numSamples;)
        {
            applyMarkedChanges();
            const int end = std::min (numSamples, start + Length - (int) (samplesSinceReset & (Length - 1)));
            body (start, end);
            samplesSinceReset += (uint32_t) (end - start);
            songPosition += end - start;
            start = end;
        }
    }

    // forEachSegment for an effect with an LFO: while the song is followed,
    // a cell of the grid that comes after one whose output stayed inaudible
    // starts with placeLfo (its song position). Inaudible output cannot tell
    // where the LFO stood, so from there on the sound does not depend on
    // where the transport started rolling.
    template <int Length = 64, typename PlaceLfo, typename Body>
    void forEachSegmentOnTheSong (float* const* outputs, int numSamples, PlaceLfo&& placeLfo, Body&& body)
    {
        forEachSegment<Length> (numSamples, [&] (int start, int end)
        {
            if (followingSong && (samplesSinceReset & (Length - 1)) == 0)
            {
                if (! cellAudible)
                    placeLfo (songPosition);
                cellAudible = false;
            }
            body (start, end);
            if (followingSong && ! cellAudible)
                cellAudible = isAudible (outputs, start, end);
        });
    }

private:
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

    void apply (int index) noexcept
    {
        const float value = parameterValues[(size_t) index].load (std::memory_order_relaxed);
        appliedValues[(size_t) index] = value;
        applyParameter (index, value);
    }

    static bool isAudible (float* const* outputs, int start, int end) noexcept
    {
        // Four samples a step: this runs over every sample while the song is followed.
        const __m128 level = _mm_set1_ps (inaudibleLevel);
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        __m128 loud = _mm_setzero_ps();
        for (int c = 0; c < 2; ++c)
        {
            int i = start;
            for (; i + 4 <= end; i += 4)
                loud = _mm_or_ps (loud, _mm_cmpge_ps (_mm_and_ps (_mm_loadu_ps (outputs[c] + i), magnitude), level));
            for (; i < end; ++i)
                if (std::abs (outputs[c][i]) >= inaudibleLevel)
                    return true;
        }
        return _mm_movemask_ps (loud) != 0;
    }

    const ParameterInfo* table;
    std::array<std::atomic<float>, NumParameters> parameterValues {};
    // Bit i: row i holds a value stored since the audio thread last took it.
    std::atomic<uint32_t> marks { 0 };
    // Samples played since reset (wrapping), for the segment grid.
    uint32_t samplesSinceReset = 0;
    // Since a restart at a song position: the song sample of the next
    // sample, and whether the grid's current cell has had audible output.
    bool followingSong = false;
    int64_t songPosition = 0;
    bool cellAudible = false;
    std::array<float, NumParameters> appliedValues {};
};
